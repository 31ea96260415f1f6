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
#include <string>
#include <vector>

#include "app/app_log.h"
#include "app/app_messages.h"
#include "app/customer_rules.h"
#include "app/kept_survey.h"
#include "app/mode_choice.h"
#include "app/private_temp_folder.h"
#include "app/report_file.h"
#include "app/startup.h"
#include "app/survey_inputs.h"
#include "app/survey_delivery.h"
#include "app/survey_run.h"
#include "cli/cli_args.h"
#include "cli/cli_capture_rights.h"
#include "cli/cli_detection.h"
#include "cli/cli_exit.h"
#include "cli/cli_options.h"
#include "cli/cli_output_file.h"
#include "cli/cli_progress.h"
#include "cli/cli_result.h"
#include "diag/diag_log.h"
#include "dis/base/poll_host.h"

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

// The run's temporary folder, for EndInterrupted (set while a run has one).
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

// Everything temporary of a run (the downloaded settings, the report and its
// archive) goes into a folder of its own, made before any thread starts so
// that TMPDIR can point there; EndInterrupted removes it too.
class RunTempFolder {
 public:
  RunTempFolder() = default;
  RunTempFolder(const RunTempFolder&) = delete;
  RunTempFolder& operator=(const RunTempFolder&) = delete;
  ~RunTempFolder() {
    if (g_temp == &temp_) g_temp = nullptr;
  }
  // False, with the reason on stderr, when the folder cannot be made.
  bool Create() {
    std::string error;
    if (!temp_.Create("vela-survey-cli", &error)) {
      Error("cannot create a temporary folder in " + error);
      return false;
    }
    g_temp = &temp_;
    temp_.UseAsTmpdir();
    return true;
  }

 private:
  PrivateTempFolder temp_;
};

// Serves the host while the run's current stage works and the progress line
// turns. False when the survey is interrupted first: the stage is cancelled,
// or, when its worker cannot be stopped, the program ends here.
bool WaitForStage(SurveyRun& run, TPollHost& host, CliProgress& progress, const std::string& label) {
  const auto done = [&] { return run.StageDone(); };
  if (progress.Wait(done, label, g_interrupted, [&](int ms) { host.RunUntil(done, static_cast<uint32_t>(ms)); }))
    return true;
  if (!run.Cancel()) EndInterrupted();
  return false;
}

std::string AdapterLine(const AdapterRecord& a) {
  return a.connectionName + "  IP " + (a.ipAddress.empty() ? "-" : a.ipAddress) + "  マスク " +
         (a.subnetMask.empty() ? "-" : a.subnetMask) + "  ゲートウェイ " +
         (a.defaultGateway.empty() ? "-" : a.defaultGateway);
}

// The adapter the survey runs on: the named one, or the first connected one.
// Null, with the reason and the adapters that can be used on stderr, when
// there is none.
const AdapterRecord* ChooseAdapter(const AdapterList& adapters, const std::string& name) {
  const AdapterRecord* named = nullptr;
  for (const AdapterRecord& a : adapters) {
    if (name.empty() && IsAdapterChoosable(a)) return &a;
    if (!name.empty() && a.connectionName == name) named = &a;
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
  bool any = false;
  for (const AdapterRecord& a : adapters) {
    if (!IsAdapterChoosable(a)) continue;
    if (!any) Error("adapters that can be surveyed (the loopback interface lo is never one):");
    any = true;
    Error("  " + AdapterLine(a));
  }
  if (!any)
    Error("no adapter can be surveyed: it needs a connected Ethernet-type adapter with an IPv4 address and mask "
          "(the loopback interface lo is never one)");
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
  // A kept survey carries the customer fields it was surveyed with.
  if (options.send && !options.sendAgain) {
    const int invalid = CheckCustomer(options.customer, options.licence);
    if (invalid != 0) {
      Error(OneLine(AppMessageText(invalid)) + " (--customer / --licence; --no-send sends nothing)");
      return kExitUsage;
    }
  }
  std::string reason;
  if (!options.savePath.empty()) {
    // A folder is refused as it was named: the ".txt" rule would turn "/tmp"
    // into "/tmp.txt".
    std::error_code ec;
    const bool folder = options.savePath.back() == '/' || std::filesystem::is_directory(options.savePath, ec);
    const std::string path = folder ? options.savePath : ReportFilePath(options.savePath);
    if (folder) reason = strerror(EISDIR);
    if (folder || !CheckOutputFile(path, &reason)) {
      Error("cannot save the report to " + Shown(path, 512) + ": " + reason);
      return kExitOutputFailed;
    }
  }
  if (!options.jsonPath.empty() && !CheckOutputFile(options.jsonPath, &reason)) {
    Error("cannot write the JSON result to " + Shown(options.jsonPath, 512) + ": " + reason);
    return kExitOutputFailed;
  }
  if (!options.logDir.empty() && !CheckWritableFolder(options.logDir, &reason)) {
    Error("cannot write the log file in " + Shown(options.logDir, 512) + ": " + reason);
    return kExitOutputFailed;
  }
  return kExitUsable;
}

// The one line of a mail that did not go out: why, and where the report is.
std::string MailFailureLine(const SurveyDelivery& d) {
  std::string line = OneLine(AppMessageText(kMsgMailFailed));
  if (!d.reason.empty()) line += " " + Shown(d.reason, 512);
  if (!d.kept.report.empty()) {
    line += "; the report is kept in " + d.kept.report;
    if (!d.kept.archive.empty()) line += " and its archive in " + d.kept.archive;
    if (!d.kept.folder.empty()) line += "; vela-survey-cli --send-again " + d.kept.folder + " sends it again";
  } else {
    line += "; the report could not be kept: " + Shown(d.kept.error, 512);
  }
  return line;
}

std::string PortLines(const SurveyState& state) {
  std::string out;
  for (const PortCheckEntry& e : state.portList) {
    out += e.protocol + " " + e.host + ":" + std::to_string(e.port) + " " +
           (e.reachable == 1 ? "通信可" : "通信不可") + "\n";
  }
  return out;
}

std::string Summary(const CliSurveyResult& r, const SurveyOutcome& outcome, const CliOptions& options) {
  const std::vector<SummaryRow>& rows = outcome.summary;
  const SurveyDelivery& d = outcome.delivery;
  std::string out;
  if (r.checked) out += "判定: " + OneLine(r.verdict.c_str()) + "\n";
  for (const SummaryRow& row : rows) out += row.item + ": " + row.result + "\n";
  if (r.detectionStarted) {
    out += "機器: " + std::to_string(r.devices.size()) + " 台 (分類: " +
           (r.classified ? "サーバーアクセス成功" : "サーバーアクセス失敗 ErrorCode:" + std::to_string(r.classifyError)) +
           ")\n";
  }
  out += std::string("送信: ") + (!r.send ? "しない" : r.delivered ? "送信しました" : "送信できませんでした") + "\n";
  if (d.sending && d.delivered) {
    std::string to;
    for (const std::string& address : d.recipients) to += (to.empty() ? "" : ", ") + Shown(address);
    out += "送信先: " + to + "  (" + DeliveryTimeText(d.at) + ")\n";
  } else if (d.sending && d.finished) {
    out += "理由: " + Shown(d.reasonText, 512) + "\n";
    if (!d.kept.report.empty()) out += "保管: " + d.kept.report + "\n";
    if (!d.kept.archive.empty()) out += "保管: " + d.kept.archive + "\n";
  }
  if (!r.savedPath.empty()) out += "保存: " + r.savedPath + "\n";
  if (!options.jsonPath.empty()) out += "JSON: " + options.jsonPath + "\n";
  return out;
}

// With -v the diagnostic lines (the mail dialogue among them) come on
// standard error. Without it they go to the log file: the --log-dir folder's
// always; the state folder's only when the settings say <log>on</log>, and
// until they are read the lines wait. What stderr shows is the program's own
// lines, each one with its reason, and errors when no log is written.
void StartDiagnostics(const CliOptions& options) {
  if (options.verbose) {
    SetDiagThreshold(DiagLevel::kVerbose);
    return;
  }
  SetDiagThreshold(DiagLevel::kWarning);
  // The errors that reach the terminal without a log look like the program's own lines.
  SetDiagStderrPrefix("vela-survey-cli: ");
  std::string ignored;
  if (!options.logDir.empty()) {
    if (!RouteDiagnostics(options.logDir + "/vela-survey.log", LogFileChoice::kAlways, &ignored))
      SetDiagThreshold(DiagLevel::kError);
    return;
  }
  RouteDiagnostics(DefaultDiagFilePath(), LogFileChoice::kBySettings, &ignored);
}

// Start-up for what the run needs: 0 with `started` filled, or the exit code
// when it is refused or the user interrupted it (then already shut down).
int StartUp(InstanceLock& lock, StartupNeed need, StartupResult& started) {
  started = RunStartup(lock, need);
  if (started.message != 0) {
    // What the refused check found (the capture helper, the lock file), besides the message.
    if (!started.detail.empty()) Error(started.detail);
    if (started.message == kMsgNoPrivilege)
      Error(CaptureRightsRefusal() + "; the check alone (--mode 1) runs without them");
    return Refuse(started.message);
  }
  if (g_interrupted) {
    Error("interrupted");
    RunShutdown(started);
    return kExitInterrupted;
  }
  return 0;
}

// Shuts down what StartUp started when the run's scope ends.
struct ShutdownAtExit {
  StartupResult& started;
  ~ShutdownAtExit() { RunShutdown(started); }
};

int Survey(const CliOptions& options) {
  CliProgress progress(stdout);
  CliSurveyResult result;
  result.mode = options.mode;

  RunTempFolder temp;
  if (!temp.Create()) return kExitOutputFailed;

  InstanceLock lock;
  // The check alone needs no capture: only detection is refused without it.
  StartupResult started;
  if (const int refused =
          StartUp(lock, options.mode == kModeCheckOnly ? StartupNeed::kCheckOnly : StartupNeed::kCapture, started))
    return refused;
  ShutdownAtExit shutdown{started};

  SurveyState state;
  ListSurveyAdapters(state.adapters);
  const AdapterRecord* adapter = ChooseAdapter(state.adapters, options.adapter);
  if (adapter == nullptr) return state.adapters.empty() ? Refuse(kMsgNoAdapter) : kExitNoAdapter;
  result.adapter = *adapter;

  SurveyChoices choices;
  choices.mode = options.mode;
  choices.adapter = *adapter;
  choices.send = options.send;
  choices.autoExit = options.autoExit;
  choices.customerName = options.customer;
  choices.licenceNumber = options.licence;
  choices.durationChoice = DurationChoiceForMinutes(options.minutes);
  choices.detectSeconds = options.detectSeconds;
  SurveyRunOptions run_options;
  run_options.detection.ports = options.scanPorts;
  run_options.detection.pingSweep = options.pingSweep;
  run_options.completion.initialPauseMs = 0;
  TPollHost host;
  SurveyRun run(state, host, run_options);
  run.Begin(choices);

  progress.Line("vela-survey-cli " VELA_VERSION "  モード " + std::to_string(options.mode) + "  アダプター " +
                AdapterLine(*adapter));
  bool detection_failed = false;
  for (SurveyStage stage = run.NextStage(); stage != SurveyStage::kFinished; stage = run.NextStage()) {
    switch (stage) {
      case SurveyStage::kSettings:
        progress.Stage("設定ファイルの取得");
        run.Start(stage, {});
        WaitForStage(run, host, progress, "設定ファイルを取得しています");
        if (!run.Outcome().settingsLoaded) return Refuse(kMsgNoSettings);
        break;

      case SurveyStage::kCheck: {
        progress.Stage("通信の確認 (" + std::string(AppMessageText(kMsgTabRoute)) + " / " +
                       AppMessageText(kMsgTabPorts) + ")");
        run.Start(stage, {});
        if (!WaitForStage(run, host, progress, "経路確認とポートチェック")) {
          Error("interrupted");
          return kExitInterrupted;
        }
        const CheckVerdict& verdict = run.Outcome().verdict;
        result.checked = true;
        result.usable = verdict.usable;
        result.verdict = AppMessageText(verdict.message);
        result.routeOutput = state.routeCheckText;
        result.ports = state.portList;
        progress.Line(state.routeCheckText);
        progress.Line(PortLines(state));
        break;
      }

      case SurveyStage::kDetection: {
        result.detectionRan = true;
        progress.Stage("機器の検出 (" + DetectionRun::RemainingText(state.detectionDurationMs) + ")");
        const CliDetectionResult found = RunCliDetection(run, host, state, g_interrupted);
        result.detectionStarted = found.started;
        result.classified = found.classified;
        result.classifyError = found.errorCode;
        result.devices = state.devices;
        if (found.started && found.interrupted) {
          run.Cancel();
          Error("interrupted");
          return kExitInterrupted;
        }
        if (!found.started) {
          Error("device detection could not start on " + adapter->connectionName +
                " (see the Discovery library's log)");
          detection_failed = true;
        } else if (found.devices == 0) {
          Error("device detection found no device on " + adapter->connectionName);
          detection_failed = true;
        }
        break;
      }

      case SurveyStage::kCompletion:
        progress.Stage(state.sendOnCompletion ? "報告書の作成と送信" : "報告書の作成");
        run.Start(stage, {});
        WaitForStage(run, host, progress, state.sendOnCompletion ? "結果を送信しています" : "報告書を作成しています");
        break;

      case SurveyStage::kFinished:
        break;
    }
  }

  const SurveyOutcome& outcome = run.Outcome();
  const std::string& report = outcome.reportText;
  result.send = state.sendOnCompletion;
  result.delivered = outcome.delivered;
  const bool mail_failed = outcome.completed && result.send && !outcome.delivered;
  if (outcome.delivered) {
    result.sentTo = outcome.delivery.recipients;
    result.sentAt = DeliveryTimeText(outcome.delivery.at);
  }
  if (mail_failed) {
    result.mailFailure = outcome.delivery.reason;
    result.keptReport = outcome.delivery.kept.report;
    result.keptArchive = outcome.delivery.kept.archive;
  }
  if (mail_failed) Error(MailFailureLine(outcome.delivery));

  bool output_failed = false;
  if (!options.savePath.empty() && !report.empty()) {
    const std::string path = ReportFilePath(options.savePath);
    std::string reason;
    if (WriteFileAtomically(path, report, &reason)) {
      result.savedPath = path;
    } else {
      Error("the report could not be saved to " + Shown(path, 512) + ": " + reason);
      output_failed = true;
    }
  }

  result.exitCode = CliExitForOutcome({detection_failed, mail_failed, output_failed, result.checked, result.usable});
  if (!options.jsonPath.empty()) {
    std::string reason;
    if (!WriteFileAtomically(options.jsonPath, CliResultJson(result, VELA_VERSION), &reason)) {
      Error("the JSON result could not be written to " + Shown(options.jsonPath, 512) + ": " + reason);
      if (result.exitCode == kExitUsable || result.exitCode == kExitUnusable) result.exitCode = kExitOutputFailed;
    }
  }

  if (options.printReport && !report.empty()) {
    progress.Stage("報告書");
    progress.Line(report);
  }
  progress.Stage("結果");
  progress.Line(Summary(result, outcome, options));
  return result.exitCode;
}

// --send-again: the survey an earlier run kept when its mail failed, mailed
// with the settings of now through the survey's own completion; the same
// result line, summary and exit codes as a survey's mail. The kept folder
// goes once the mail went out, and only then.
int SendKeptSurvey(const CliOptions& options) {
  const std::string folder = options.keptFolder.empty() ? NewestKeptSurvey(UnsentReportFolder()) : options.keptFolder;
  if (folder.empty()) {
    Error("no kept survey to send again in " + Shown(UnsentReportFolder(), 512) +
          " (a survey is kept there when its mail fails)");
    return kExitUsage;
  }
  SurveyReportInputs kept_results;
  KeptReport kept;
  std::string reason;
  if (!ReadKeptSurvey(folder, &kept_results, &kept.report, &kept.archive, &reason)) {
    Error("cannot send the kept survey again: " + Shown(reason, 512));
    return kExitUsage;
  }
  kept.folder = folder;

  CliProgress progress(stdout);
  RunTempFolder temp;
  if (!temp.Create()) return kExitOutputFailed;

  // One copy at a time, also against a survey; a mail needs no capture.
  InstanceLock lock;
  StartupResult started;
  if (const int refused = StartUp(lock, StartupNeed::kCheckOnly, started)) return refused;
  ShutdownAtExit shutdown{started};

  SurveyState state;
  SurveyChoices choices;
  choices.mode = kModeCheckOnly;
  choices.send = true;
  choices.customerName = kept_results.customerName;
  choices.licenceNumber = kept_results.licenceNumber;
  SurveyRunOptions run_options;
  run_options.completion.initialPauseMs = 0;
  TPollHost host;
  SurveyRun run(state, host, run_options);
  run.Begin(choices);
  progress.Line("vela-survey-cli " VELA_VERSION "  送信し直す調査 " + folder);

  progress.Stage("設定ファイルの取得");
  run.Start(SurveyStage::kSettings, {});
  WaitForStage(run, host, progress, "設定ファイルを取得しています");
  if (!run.Outcome().settingsLoaded) return Refuse(kMsgNoSettings);

  // The kept results take the place of a survey's; the mail account is the settings'.
  state.routeCheckText = kept_results.routeCheckText;
  state.portCheckText = kept_results.portCheckText;
  state.detectionText = kept_results.detectionText;
  state.executed = kept_results.executed;
  state.succeeded = kept_results.succeeded;
  run.AdoptUnsent(kept);
  progress.Stage("報告書の送信");
  run.SendAgain({});
  WaitForStage(run, host, progress, "結果を送信しています");

  const SurveyOutcome& outcome = run.Outcome();
  CliSurveyResult result;
  result.send = true;
  result.delivered = outcome.delivered;
  const bool mail_failed = !outcome.delivered;
  if (mail_failed) Error(MailFailureLine(outcome.delivery));
  result.exitCode = CliExitForOutcome({false, mail_failed, false, false, false});
  if (options.printReport && !outcome.reportText.empty()) {
    progress.Stage("報告書");
    progress.Line(outcome.reportText);
  }
  progress.Stage("結果");
  progress.Line(Summary(result, outcome, options));
  return result.exitCode;
}

}  // namespace
}  // namespace vela

int main(int argc, char** argv) {
  using namespace vela;
  MakeCreatedFilesPrivate();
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

  // The Discovery library's lines go to its log file only: the one --log-dir
  // asks for, else the state folder's when the settings turn the log on.
  RouteLibraryLog(options.logDir, options.logDir.empty() ? LogFileChoice::kBySettings : LogFileChoice::kAlways);

  const int checked = CheckUpFront(options);
  if (checked != kExitUsable) return checked;
  StartDiagnostics(options);
  const int code = options.sendAgain ? SendKeptSurvey(options) : Survey(options);
  fflush(stdout);
  return code;
}
