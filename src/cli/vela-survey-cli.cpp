// vela-survey-cli: the survey without a window. The same start-up, settings,
// adapter choice, communication check, detection and completion as the
// wizard; stages, progress, results and last the verdict and the summary on
// standard output, warnings and errors on standard error.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_messages.h"
#include "app/communication_check.h"
#include "app/customer_rules.h"
#include "app/private_temp_folder.h"
#include "app/startup.h"
#include "app/survey_state.h"
#include "cli/cli_args.h"
#include "cli/cli_detection.h"
#include "cli/cli_exit.h"
#include "cli/cli_options.h"
#include "cli/cli_output_file.h"
#include "cli/cli_progress.h"
#include "cli/cli_result.h"
#include "diag/adapter_enum.h"
#include "diag/diag_log.h"
#include "dis/base/kex_log.h"
#include "report/completion_worker.h"
#include "report/survey_save.h"
#include "server/app_constants.h"
#include "server/settings_loader.h"

namespace vela {
namespace {

std::atomic<bool> g_interrupted{false};
// The first Ctrl-C or SIGTERM asks for a clean end; a second one, while that
// end is still under way, ends the program at once.
void OnSignal(int) {
  if (g_interrupted.exchange(true)) _exit(kExitInterrupted);
}

void Error(const std::string& text) {
  fflush(stdout);
  fprintf(stderr, "vela-survey-cli: %s\n", text.c_str());
}

// The system's own messages are written for a dialog box; on the terminal
// they are one line.
std::string OneLine(const char* text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\n') c = ' ';
  return line;
}

int Refuse(int message) {
  std::string text = AppMessageText(message);
  // "Press OK to end" belongs to the dialog box.
  if (message == kMsgNoAdapter) text = text.substr(0, text.find('\n'));
  Error(OneLine(text.c_str()));
  return CliExitForMessage(message);
}

// The run's temporary folder, for EndInterrupted (set while Survey runs).
PrivateTempFolder* g_temp = nullptr;

// Ends the program now, for a stage whose worker cannot be stopped (the
// settings download, the mail): the temporary folder goes, the process's end
// ends the worker and releases the lock.
[[noreturn]] void EndInterrupted() {
  if (g_temp != nullptr) g_temp->Remove();
  Error("interrupted");
  fflush(stdout);
  _exit(kExitInterrupted);
}

// Runs WORK on a thread while the progress line turns; returns once it is
// done, or ends the program when the survey is interrupted meanwhile.
void RunLongStep(CliProgress& progress, const std::string& label, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  if (!progress.Wait([&] { return done.load(); }, label, g_interrupted)) {
    worker.detach();
    EndInterrupted();
  }
  worker.join();
}

std::string AdapterLine(const AdapterRecord& a) {
  return a.connection_name + "  IP " + (a.ip_address.empty() ? "-" : a.ip_address) + "  マスク " +
         (a.subnet_mask.empty() ? "-" : a.subnet_mask) + "  ゲートウェイ " +
         (a.default_gateway.empty() ? "-" : a.default_gateway);
}

// The adapter the survey runs on: the named one, or the first connected one.
// Null, with the reason and the adapters that can be used on stderr, when
// there is none.
const AdapterRecord* ChooseAdapter(const AdapterList& adapters, const std::string& name) {
  const AdapterRecord* named = nullptr;
  for (const AdapterRecord& a : adapters) {
    if (name.empty() && IsAdapterChoosable(a)) return &a;
    if (!name.empty() && a.connection_name == name) named = &a;
  }
  if (named != nullptr && IsAdapterChoosable(*named)) return named;

  if (name.empty()) {
    Error("no connected adapter with a full IPv4 configuration");
  } else if (named != nullptr) {
    Error("adapter " + Shown(name) + " cannot be surveyed: " + named->status);
  } else if (name == "lo") {
    Error("lo is the loopback interface: it reaches no other device, so it is never surveyed");
  } else {
    Error("no Ethernet-type adapter named " + Shown(name));
  }
  std::string usable;
  for (const AdapterRecord& a : adapters)
    if (IsAdapterChoosable(a)) usable += "  " + AdapterLine(a) + "\n";
  fputs(usable.empty() ? "no adapter can be surveyed: it needs a connected Ethernet-type adapter with an IPv4\n"
                         "address and mask (the loopback interface lo is never one)\n"
                       : ("adapters that can be surveyed (the loopback interface lo is never one):\n" + usable).c_str(),
        stderr);
  return nullptr;
}

// The customer fields when the results are mailed: the rules' message for
// anything they refuse, control characters and broken UTF-8 included.
int CheckCustomer(const std::string& name, const std::string& licence) {
  if (HasControlCharacter(name) || !IsValidUtf8(name)) return kMsgBadCustomerName;
  if (HasControlCharacter(licence) || !IsValidUtf8(licence)) return kMsgBadLicence;
  return ValidateCustomer(name, licence);
}

// Every check that needs no network, before the first packet: the customer,
// the output files and folder. kExitUsable when all pass.
int CheckUpFront(const CliOptions& options) {
  if (options.send) {
    const int invalid = CheckCustomer(options.customer, options.licence);
    if (invalid != 0) {
      Error(OneLine(AppMessageText(invalid)) + " (--customer / --licence; --no-send sends nothing)");
      return kExitUsage;
    }
  }
  std::string reason;
  if (!options.save_path.empty()) {
    // A folder is refused as it was named: the ".txt" rule would turn "/tmp"
    // into "/tmp.txt".
    std::error_code ec;
    const bool folder = options.save_path.back() == '/' || std::filesystem::is_directory(options.save_path, ec);
    const std::string path = folder ? options.save_path : ApplyReportFileExtension(options.save_path);
    if (folder) reason = strerror(EISDIR);
    if (folder || !CheckOutputFile(path, &reason)) {
      Error("cannot save the report to " + Shown(path, 512) + ": " + reason);
      return kExitOutputFailed;
    }
  }
  if (!options.json_path.empty() && !CheckOutputFile(options.json_path, &reason)) {
    Error("cannot write the JSON result to " + Shown(options.json_path, 512) + ": " + reason);
    return kExitOutputFailed;
  }
  if (!options.log_dir.empty() && !CheckWritableFolder(options.log_dir, &reason)) {
    Error("cannot write the log file in " + Shown(options.log_dir, 512) + ": " + reason);
    return kExitOutputFailed;
  }
  return kExitUsable;
}

// The communication check; false when interrupted (the workers cancelled and
// joined).
bool RunCheck(SurveyState& state, CliProgress& progress, CheckVerdict* out) {
  std::mutex m;
  bool done = false;
  CheckVerdict verdict;
  CommunicationCheck::Callbacks cb;
  cb.verdict = [&](const CheckVerdict& v) {
    std::lock_guard<std::mutex> guard(m);
    verdict = v;
    done = true;
  };
  auto check = CommunicationCheck::Start(state, cb);
  const bool finished = progress.Wait(
      [&] {
        std::lock_guard<std::mutex> guard(m);
        return done;
      },
      "経路確認とポートチェック", g_interrupted);
  if (!finished) check->Cancel();
  check.reset();  // the workers have ended; joined here
  if (!finished) return false;
  ApplyCheckVerdict(state, verdict);
  *out = verdict;
  return true;
}

std::string PortLines(const SurveyState& state) {
  std::string out;
  for (const PortCheckEntry& e : state.port_list) {
    out += e.protocol + " " + e.host + ":" + std::to_string(e.port) + " " +
           (e.reachable == 1 ? "通信可" : "通信不可") + "\n";
  }
  return out;
}

std::string Summary(const CliSurveyResult& r, const std::vector<SummaryRow>& rows, const CliOptions& options) {
  std::string out;
  if (r.checked) out += "判定: " + OneLine(r.verdict.c_str()) + "\n";
  for (const SummaryRow& row : rows) out += row.item + ": " + row.result + "\n";
  if (r.detection_started) {
    out += "機器: " + std::to_string(r.devices.size()) + " 台 (分類: " +
           (r.classified ? "サーバーアクセス成功" : "サーバーアクセス失敗 ErrorCode:" + std::to_string(r.classify_error)) +
           ")\n";
  }
  out += std::string("送信: ") + (!r.send ? "しない" : r.delivered ? "送信しました" : "送信できませんでした") + "\n";
  if (!r.saved_path.empty()) out += "保存: " + r.saved_path + "\n";
  if (!options.json_path.empty()) out += "JSON: " + options.json_path + "\n";
  return out;
}

int Survey(const CliOptions& options) {
  CliProgress progress(stdout);
  CliSurveyResult result;
  result.mode = options.mode;

  // Everything temporary of this run (the downloaded settings, the report
  // and its archive) goes into a folder of its own, made before any thread
  // starts so that TMPDIR can point there.
  PrivateTempFolder temp;
  std::string temp_error;
  if (!temp.Create("vela-survey-cli", &temp_error)) {
    Error("cannot create a temporary folder in " + temp_error);
    return kExitOutputFailed;
  }
  g_temp = &temp;
  struct ForgetTemp {
    ~ForgetTemp() { g_temp = nullptr; }
  } forget_temp;
  temp.UseAsTmpdir();

  InstanceLock lock;
  StartupResult started = RunStartup(lock);
  if (started.message != 0) {
    // What the privilege check found missing, besides the message.
    if (!started.detail.empty()) Error(started.detail);
    return Refuse(started.message);
  }
  struct Shutdown {
    StartupResult& s;
    ~Shutdown() { RunShutdown(s); }
  } shutdown{started};
  if (g_interrupted) {
    Error("interrupted");
    return kExitInterrupted;
  }

  SurveyState state;
  state.mode = options.mode;
  state.send_on_completion = options.send;
  state.auto_exit = options.send && options.auto_exit;
  EnumerateAdapters(state.adapters);
  const AdapterRecord* adapter = ChooseAdapter(state.adapters, options.adapter);
  if (adapter == nullptr) return state.adapters.empty() ? Refuse(kMsgNoAdapter) : kExitNoAdapter;
  state.selected_adapter = *adapter;
  result.adapter = *adapter;

  progress.Line("vela-survey-cli " VELA_VERSION "  モード " + std::to_string(options.mode) + "  アダプター " +
                AdapterLine(*adapter));
  progress.Stage("設定ファイルの取得");
  SurveySettings settings;
  bool loaded = false;
  RunLongStep(progress, "設定ファイルを取得しています", [&] { loaded = LoadSurveySettings(&settings); });
  if (!loaded) return Refuse(kMsgNoSettings);
  state.ApplySettings(settings);

  if (state.send_on_completion) {
    state.customer_name = options.customer;
    state.licence_number = options.licence;
  }
  state.duration_choice = options.minutes == 5 ? 0 : options.minutes == 10 ? 1 : 2;
  state.detection_duration_ms = DetectionDurationMs(state.duration_choice);
  if (options.detect_seconds > 0) state.detection_duration_ms = options.detect_seconds * 1000LL;
  state.ResetForNewSurvey();

  if (state.mode != kModeDetectOnly) {
    progress.Stage("通信の確認 (" + std::string(AppMessageText(kMsgTabRoute)) + " / " +
                   AppMessageText(kMsgTabPorts) + ")");
    CheckVerdict verdict;
    if (!RunCheck(state, progress, &verdict)) {
      Error("interrupted");
      return kExitInterrupted;
    }
    result.checked = true;
    result.usable = verdict.usable;
    result.verdict = AppMessageText(verdict.message);
    result.route_output = state.route_check_text;
    result.ports = state.port_list;
    progress.Line(state.route_check_text);
    progress.Line(PortLines(state));
  }

  bool detection_failed = false;
  if (state.mode != kModeCheckOnly) {
    result.detection_ran = true;
    progress.Stage("機器の検出 (" + DetectionRun::RemainingText(state.detection_duration_ms) + ")");
    DetectionOptions detection;
    detection.ports = options.scan_ports;
    detection.pingSweep = options.ping_sweep;
    const CliDetectionResult found = RunCliDetection(state, detection, g_interrupted);
    result.detection_started = found.started;
    result.classified = found.classified;
    result.classify_error = found.error_code;
    result.devices = state.devices;
    if (found.started && found.interrupted) {
      Error("interrupted");
      return kExitInterrupted;
    }
    if (!found.started) {
      Error("device detection could not start on " + adapter->connection_name + " (see the Discovery library's log)");
      detection_failed = true;
    } else if (found.devices == 0) {
      Error("device detection found no device on " + adapter->connection_name);
      detection_failed = true;
    }
  }

  std::string report;
  std::vector<SummaryRow> rows;
  bool delivered = false;
  const bool complete = !result.detection_ran || result.detection_started;
  if (complete) {
    progress.Stage(state.send_on_completion ? "報告書の作成と送信" : "報告書の作成");
    CompletionCallbacks cb;
    cb.setReportText = [&](const std::string& text) { report = text; };
    cb.fillSummary = [&](const std::vector<SummaryRow>& r) { rows = r; };
    cb.mailDelivered = [&] { delivered = true; };
    CompletionWorkerOptions worker_options;
    worker_options.initialPauseMs = 0;
    const SurveyReportInputs inputs = state.ReportInputs();
    RunLongStep(progress, state.send_on_completion ? "結果を送信しています" : "報告書を作成しています",
                [&] { RunCompletionWorker(inputs, cb, worker_options); });
  }
  result.send = state.send_on_completion;
  result.delivered = delivered;
  const bool mail_failed = complete && result.send && !delivered;
  if (mail_failed) Error(AppMessageText(kMsgMailFailed));

  bool output_failed = false;
  if (!options.save_path.empty() && !report.empty()) {
    const std::string path = ApplyReportFileExtension(options.save_path);
    std::string reason;
    if (WriteFileAtomically(path, report, &reason)) {
      result.saved_path = path;
    } else {
      Error("the report could not be saved to " + Shown(path, 512) + ": " + reason);
      output_failed = true;
    }
  }

  result.exit_code = CliExitForOutcome({detection_failed, mail_failed, output_failed, result.checked, result.usable});
  if (!options.json_path.empty()) {
    std::string reason;
    if (!WriteFileAtomically(options.json_path, CliResultJson(result, VELA_VERSION), &reason)) {
      Error("the JSON result could not be written to " + Shown(options.json_path, 512) + ": " + reason);
      if (result.exit_code == kExitUsable || result.exit_code == kExitUnusable) result.exit_code = kExitOutputFailed;
    }
  }

  if (options.print_report && !report.empty()) {
    progress.Stage("報告書");
    progress.Line(report);
  }
  progress.Stage("結果");
  progress.Line(Summary(result, rows, options));
  return result.exit_code;
}

}  // namespace
}  // namespace vela

int main(int argc, char** argv) {
  using namespace vela;
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    fprintf(stderr, "vela-survey-cli: %s; try --help\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    fputs(CliUsage().c_str(), stdout);
    return kExitUsable;
  }
  if (options.version) {
    printf("vela-survey-cli %s\n", VELA_VERSION);
    return kExitUsable;
  }

  // Ctrl-C and SIGTERM end the survey at any stage through the same clean path.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  SetDiagThreshold(options.verbose ? DiagLevel::kVerbose : DiagLevel::kWarning);
  // The Discovery library's lines go to its log file only: on the terminal
  // they would bury the survey's own output.
  KexLog_SetDebuggerChannel(false);
  if (!options.log_dir.empty()) kexLogSetFolder(options.log_dir.c_str());

  const int checked = CheckUpFront(options);
  if (checked != kExitUsable) return checked;
  const int code = Survey(options);
  fflush(stdout);
  return code;
}
