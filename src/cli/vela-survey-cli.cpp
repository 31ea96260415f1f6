// vela-survey-cli: the survey without a window. The same start-up, settings,
// adapter choice, communication check and completion as the wizard; progress
// goes to standard error, the verdict and the report to standard output.
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_messages.h"
#include "app/communication_check.h"
#include "app/customer_rules.h"
#include "app/startup.h"
#include "app/survey_state.h"
#include "cli/cli_detection.h"
#include "cli/cli_options.h"
#include "diag/adapter_enum.h"
#include "dis/base/kex_log.h"
#include "report/completion_worker.h"
#include "report/survey_save.h"
#include "server/settings_loader.h"

namespace vela {
namespace {

std::atomic<bool> g_interrupted{false};
void OnSignal(int) { g_interrupted = true; }

int Refuse(int message) {
  std::cerr << AppMessageText(message) << "\n";
  return 1;
}

// The adapter the survey runs on: the named one, or the first connected one.
// Null (with a reason on stderr) when none can be used.
const AdapterRecord* ChooseAdapter(const AdapterList& adapters, const std::string& name) {
  for (const AdapterRecord& a : adapters) {
    if (!name.empty() && a.connection_name != name) continue;
    if (IsAdapterChoosable(a)) return &a;
    if (!name.empty()) {
      std::cerr << "vela-survey-cli: adapter " << name << " cannot be surveyed: " << a.status << "\n";
      return nullptr;
    }
  }
  if (!name.empty()) {
    std::cerr << "vela-survey-cli: no adapter named " << name << "\n";
  } else {
    std::cerr << "vela-survey-cli: no connected adapter with a full IPv4 configuration\n";
  }
  return nullptr;
}

// Runs the communication check, showing the route check's output as it grows.
CheckVerdict RunCheck(SurveyState& state) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  CheckVerdict verdict;
  size_t shown = 0;
  CommunicationCheck::Callbacks cb;
  cb.route_output = [&](const std::string& text) {
    std::lock_guard<std::mutex> guard(m);
    if (text.size() > shown) std::cerr << text.substr(shown) << std::flush;
    shown = text.size();
  };
  cb.verdict = [&](const CheckVerdict& v) {
    std::lock_guard<std::mutex> guard(m);
    verdict = v;
    done = true;
    cv.notify_all();
  };
  std::cerr << AppMessageText(kMsgTabRoute) << " / " << AppMessageText(kMsgTabPorts) << ": "
            << "通信の確認を行っています...\n";
  auto check = CommunicationCheck::Start(state, cb);
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return done; });
  }
  check.reset();  // the workers have ended; joined here
  ApplyCheckVerdict(state, verdict);
  std::cerr << "\n";
  return verdict;
}

void PrintPortResults(const SurveyState& state, const CheckVerdict& verdict) {
  for (size_t i = 0; i < state.port_list.size(); ++i) {
    const PortCheckEntry& e = state.port_list[i];
    std::cout << e.protocol << " " << e.host << ":" << e.port << " "
              << (i < verdict.reachable.size() && verdict.reachable[i] ? "通信可" : "通信不可") << "\n";
  }
}

}  // namespace
}  // namespace vela

int main(int argc, char** argv) {
  using namespace vela;
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::cerr << "vela-survey-cli: " << error << "\n" << CliUsage();
    return 2;
  }
  if (options.help) {
    std::cout << CliUsage();
    return 0;
  }
  if (options.version) {
    std::cout << "vela-survey-cli " << VELA_VERSION << "\n";
    return 0;
  }

  // The Discovery library's lines go to its log file only: on the terminal
  // they would bury the progress of the survey.
  KexLog_SetDebuggerChannel(false);

  InstanceLock lock;
  StartupResult started = RunStartup(lock);
  if (started.message != 0) return Refuse(started.message);

  int status = 0;
  SurveyState state;
  do {
    vela::SurveySettings settings;
    if (!vela::LoadSurveySettings(&settings)) {
      status = Refuse(kMsgNoSettings);
      break;
    }
    state.ApplySettings(settings);
    state.send_on_completion = options.send;
    state.auto_exit = options.send && options.auto_exit;
    state.mode = options.mode;

    EnumerateAdapters(state.adapters);
    if (state.adapters.empty()) {
      status = Refuse(kMsgNoAdapter);
      break;
    }
    const AdapterRecord* adapter = ChooseAdapter(state.adapters, options.adapter);
    if (adapter == nullptr) {
      status = 1;
      break;
    }
    state.selected_adapter = *adapter;

    if (state.send_on_completion) {
      int invalid = ValidateCustomer(options.customer, options.licence);
      if (invalid != 0) {
        status = Refuse(invalid);
        break;
      }
      state.customer_name = options.customer;
      state.licence_number = options.licence;
    }
    state.duration_choice = options.minutes == 5 ? 0 : options.minutes == 10 ? 1 : 2;
    state.detection_duration_ms = DetectionDurationMs(state.duration_choice);
    if (options.detect_seconds > 0) state.detection_duration_ms = options.detect_seconds * 1000LL;
    state.ResetForNewSurvey();

    std::cerr << "adapter " << adapter->connection_name << " IP " << adapter->ip_address << " mask "
              << adapter->subnet_mask << " gateway " << adapter->default_gateway << "\n";
    if (state.mode != kModeDetectOnly) {
      CheckVerdict verdict = RunCheck(state);
      PrintPortResults(state, verdict);
      std::cout << AppMessageText(verdict.message) << "\n";
    }
    if (state.mode != kModeCheckOnly) {
      vela::DetectionOptions detection;
      detection.ports = options.scan_ports;
      detection.pingSweep = options.ping_sweep;
      std::cout << std::flush;
      // Ctrl-C and SIGTERM end the detection cleanly (the library stopped, the
      // workers joined); elsewhere they still end the program at once.
      struct sigaction action {}, previous_int{}, previous_term{};
      action.sa_handler = OnSignal;
      sigaction(SIGINT, &action, &previous_int);
      sigaction(SIGTERM, &action, &previous_term);
      const CliDetectionResult found = RunCliDetection(state, detection, g_interrupted);
      sigaction(SIGINT, &previous_int, nullptr);
      sigaction(SIGTERM, &previous_term, nullptr);
      if (!found.started) {
        std::cerr << "vela-survey-cli: device detection could not start on " << adapter->connection_name
                  << " (see the Discovery library's log)\n";
        status = 1;
        break;
      }
      if (found.interrupted) {
        std::cerr << "vela-survey-cli: interrupted\n";
        status = 1;
        break;
      }
    }

    std::string report;
    bool mail_failed = false;
    vela::CompletionCallbacks cb;
    cb.setStatus = [](const std::string& s) { std::cerr << s << "\n"; };
    cb.setReportText = [&](const std::string& text) { report = text; };
    cb.mailFailed = [&] { mail_failed = true; };
    cb.mailDelivered = [] { std::cerr << "mail sent\n"; };
    vela::CompletionWorkerOptions worker_options;
    worker_options.initialPauseMs = 0;
    vela::RunCompletionWorker(state.ReportInputs(), cb, worker_options);
    if (mail_failed && !state.auto_exit) std::cerr << AppMessageText(kMsgMailFailed) << "\n";

    std::cout << "\n" << report;
    if (!options.save_path.empty()) {
      std::string written;
      int code = vela::SaveSurveyReport(options.save_path, report, &written);
      if (code != 0) {
        std::cerr << "vela-survey-cli: the report could not be saved to " << options.save_path
                  << " (code " << code << ")\n";
        status = 1;
      } else {
        std::cerr << "report saved to " << written << "\n";
      }
    }
  } while (false);

  RunShutdown(started);
  return status;
}
