// Parsing of vela-survey-cli's options with getopt_long, and its --help.
#include "cli/cli_options.h"

#include <climits>

#include "app/mode_choice.h"
#include "cli/cli_args.h"
#include "cli/cli_exit.h"

namespace vela {

namespace {

// Values of the long-only options (above every character).
enum : int {
  kOptMode = 256,
  kOptAdapter,
  kOptMinutes,
  kOptCustomer,
  kOptLicence,
  kOptSend,
  kOptNoSend,
  kOptAutoExit,
  kOptSave,
  kOptJson,
  kOptPrintReport,
  kOptLogDir,
  kOptDetectSeconds,
  kOptScanPorts,
  kOptNoPingSweep,
  kOptVersion,
  kOptSendAgain,
};

const option kLongOptions[] = {
    {"mode", required_argument, nullptr, kOptMode},
    {"adapter", required_argument, nullptr, kOptAdapter},
    {"minutes", required_argument, nullptr, kOptMinutes},
    {"customer", required_argument, nullptr, kOptCustomer},
    {"licence", required_argument, nullptr, kOptLicence},
    {"send", no_argument, nullptr, kOptSend},
    {"no-send", no_argument, nullptr, kOptNoSend},
    {"auto-exit", no_argument, nullptr, kOptAutoExit},
    {"save", required_argument, nullptr, kOptSave},
    {"json", required_argument, nullptr, kOptJson},
    {"print-report", no_argument, nullptr, kOptPrintReport},
    {"log-dir", required_argument, nullptr, kOptLogDir},
    {"detect-seconds", required_argument, nullptr, kOptDetectSeconds},
    {"scan-ports", required_argument, nullptr, kOptScanPorts},
    {"no-ping-sweep", no_argument, nullptr, kOptNoPingSweep},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kOptVersion},
    {"send-again", no_argument, nullptr, kOptSendAgain},
    {nullptr, 0, nullptr, 0},
};

const char* OptionName(int value) {
  if (value == 'v') return "--verbose";
  if (value == 'h') return "--help";
  for (const option* o = kLongOptions; o->name != nullptr; ++o)
    if (o->val == value) return o->name;
  return nullptr;
}

// Interface names are at most IFNAMSIZ - 1 bytes.
constexpr size_t kMaxAdapterName = 15;
// Customer fields are checked by the rules later; this only keeps a huge
// value from being copied around.
constexpr size_t kMaxTextValue = 4096;

// A path option's value: not empty, no control character, not longer than a path.
bool CheckPath(const char* name, const std::string& value, std::string* error) {
  if (value.empty()) {
    *error = std::string("--") + name + " needs a file name";
  } else if (value.size() >= PATH_MAX) {
    *error = std::string("--") + name + " takes a path of at most " + std::to_string(PATH_MAX - 1) + " bytes";
  } else if (HasControlCharacter(value)) {
    *error = std::string("--") + name + " takes no control characters in its path: '" + Shown(value) + "'";
  } else {
    return true;
  }
  return false;
}

// Options that only a new survey takes, not the sending of a kept one.
bool BelongsToASurvey(int value) {
  switch (value) {
    case 'v':
    case 'h':
    case kOptVersion:
    case kOptLogDir:
    case kOptPrintReport:
    case kOptSendAgain: return false;
    default: return true;
  }
}

bool TakeValue(int value, const std::string& arg, CliOptions* o, std::string* error) {
  if (BelongsToASurvey(value) && o->surveyOption.empty()) o->surveyOption = std::string("--") + OptionName(value);
  switch (value) {
    case kOptMode:
      if (arg != "0" && arg != "1" && arg != "2") {
        *error = "--mode takes 0, 1 or 2, not '" + Shown(arg) + "'";
        return false;
      }
      o->mode = arg[0] - '0';
      return true;
    case kOptMinutes:
      if (arg != "5" && arg != "10" && arg != "15") {
        *error = "--minutes takes 5, 10 or 15, not '" + Shown(arg) + "'";
        return false;
      }
      o->minutes = arg == "5" ? 5 : arg == "10" ? 10 : 15;
      return true;
    case kOptAdapter:
      if (arg.empty() || arg.size() > kMaxAdapterName || HasControlCharacter(arg) || arg.find('/') != std::string::npos) {
        *error = "--adapter takes an interface name of 1 to 15 bytes without '/' or control characters, not '" +
                 Shown(arg) + "'";
        return false;
      }
      o->adapter = arg;
      return true;
    case kOptCustomer:
    case kOptLicence:
      if (arg.size() > kMaxTextValue) {
        *error = std::string("--") + OptionName(value) + " is too long";
        return false;
      }
      (value == kOptCustomer ? o->customer : o->licence) = arg;
      return true;
    case kOptSave:
      if (!CheckPath("save", arg, error)) return false;
      o->savePath = arg;
      return true;
    case kOptJson:
      if (!CheckPath("json", arg, error)) return false;
      o->jsonPath = arg;
      return true;
    case kOptLogDir:
      if (!CheckPath("log-dir", arg, error)) return false;
      o->logDir = arg;
      return true;
    case kOptDetectSeconds:
      if (!ParseIntArg(arg, 1, 900, &o->detectSeconds)) {
        *error = "--detect-seconds takes seconds from 1 to 900, not '" + Shown(arg) + "'";
        return false;
      }
      return true;
    case kOptScanPorts:
      if (!ParsePortListArg(arg, &o->scanPorts)) {
        *error = "--scan-ports takes TCP ports from 1 to 65535 separated by commas, not '" + Shown(arg) + "'";
        return false;
      }
      return true;
    case kOptSend: o->send = true; return true;
    case kOptNoSend: o->send = false; return true;
    case kOptAutoExit: o->autoExit = true; return true;
    case kOptPrintReport: o->printReport = true; return true;
    case kOptNoPingSweep: o->pingSweep = false; return true;
    case kOptVersion: o->version = true; return true;
    case kOptSendAgain: o->sendAgain = true; return true;
    case 'v': o->verbose = true; return true;
    case 'h': o->help = true; return true;
    default: *error = "internal: unhandled option"; return false;
  }
}

}  // namespace

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error) {
  std::vector<std::string> operands;
  if (!ParseGetopt(
          args, "hv", kLongOptions,
          [&](int value, const std::string& arg) { return TakeValue(value, arg, options, error); }, error,
          &operands))
    return false;
  if (!options->sendAgain) {
    if (operands.empty()) return true;
    *error = "unexpected argument '" + Shown(operands[0]) + "'";
    return false;
  }
  if (!options->surveyOption.empty()) {
    *error = "--send-again sends a kept survey; " + options->surveyOption + " belongs to a new survey";
    return false;
  }
  if (operands.size() > 1) {
    *error = "--send-again takes one folder, not '" + Shown(operands[1]) + "' as well";
    return false;
  }
  if (operands.empty()) return true;
  if (!CheckPath("send-again", operands[0], error)) return false;
  options->keptFolder = operands[0];
  return true;
}

std::string CliUsage() {
  return "Usage: vela-survey-cli [OPTION]...\n"
         "  or:  vela-survey-cli --send-again [FOLDER] [-v] [--log-dir=DIR] [--print-report]\n"
         "Runs the Vela survey without a window: the communication check and/or device\n"
         "detection on one adapter, then the report (saved, mailed, printed).\n"
         "\n"
         "      --mode=0|1|2         0 check and detection (default), 1 check only,\n"
         "                           2 detection only\n"
         "      --adapter=IFACE      the adapter to survey (default: the first connected one)\n"
         "      --minutes=5|10|15    length of device detection (default 15)\n"
         "      --customer=NAME      customer name (at most 30 characters)\n"
         "      --licence=NO         licence number (10 letters and digits)\n"
         "      --send               mail the results when done (default; needs --customer\n"
         "                           or --licence)\n"
         "      --no-send            do not mail the results\n"
         "      --auto-exit          end without waiting once the results are sent\n"
         "      --save=FILE          save the survey report to FILE (\".txt\" is added when\n"
         "                           missing)\n"
         "      --json=FILE          write the whole result as JSON to FILE (verdict, port\n"
         "                           checks, devices with all facts, delivery); not\n"
         "                           written when the survey is refused or interrupted\n"
         "      --print-report       print the whole report text before the summary\n"
         "      --log-dir=DIR        write the Discovery library's log libdis_<ticks>.log\n"
         "                           and the diagnostic log vela-survey.log in DIR;\n"
         "                           without it both go to $XDG_STATE_HOME/vela (else\n"
         "                           ~/.local/state/vela), and only when the settings\n"
         "                           say <log>on</log>\n"
         "      --detect-seconds=N   a shorter device detection of N seconds (1 to 900;\n"
         "                           for tests and demonstrations, overrides --minutes)\n"
         "      --scan-ports=LIST    TCP ports scanned on every device, e.g. 22,80,9100\n"
         "                           (default: the library's list of 66 ports)\n"
         "      --no-ping-sweep      do not ping every address of the subnet while detecting\n"
         "      --send-again [FOLDER]\n"
         "                           mail a survey kept when its mail failed: the one in\n"
         "                           FOLDER, else the newest in the state folder; with\n"
         "                           the settings of now, and the same result line and\n"
         "                           exit status as a survey's mail (0 sent, 3 not; 2\n"
         "                           when there is none to send); the kept folder is\n"
         "                           removed once the mail went out\n"
         "  -v, --verbose            show the diagnostic channel on standard error (HTTP\n"
         "                           states, the SMTP dialogue; never a password)\n"
         "  -h, --help               show this help and exit\n"
         "      --version            show the version and exit\n"
         "\n"
         "Standard output: each stage once, progress while it runs (only on a terminal),\n"
         "the route check's output, the port results, the device table, and last the\n"
         "verdict and the summary. Standard error: warnings and errors; with --verbose\n"
         "also the diagnostic channel.\n"
         "\n"
         "Ctrl-C or SIGTERM ends the survey cleanly at any stage (exit status 130); a\n"
         "second one ends it at once.\n"
         "\n"
         "Environment:\n"
         "  VELA_PROGRAM_DIR   program folder holding settings.xml and eula.txt, where the\n"
         "                     result logs, send.dat and receive.dat are written\n"
         "  XDG_DATA_HOME      an installed copy's launcher makes the program folder\n"
         "                     $XDG_DATA_HOME/vela (default ~/.local/share/vela) when\n"
         "                     VELA_PROGRAM_DIR is not set\n"
         "  VELA_DEPLOY_CONF   the deployment settings file (default: vela-deploy.conf in\n"
         "                     the program folder)\n"
         "  VELA_CTR_KEY, VELA_CTR_COUNTER, VELA_CBC_KEY_0, VELA_CBC_IV_0, VELA_CBC_KEY_1,\n"
         "  VELA_CBC_IV_1, VELA_CBC_KEY_OTHER, VELA_CBC_IV_OTHER, VELA_ZIP_PASSWORD,\n"
         "  VELA_DEVICE_SERVER_URL, VELA_CA_FILE\n"
         "                     override single deployment settings\n"
         "  VELA_LOCK_DIR      folder of the single-instance lock (default /run/lock)\n"
         "  VELA_NETCAP        path of the capture helper vela-netcap\n"
         "  TMPDIR             folder for the temporary report and archive (default /tmp)\n"
         "\n"
         "Device detection (modes 0 and 2) captures through the helper vela-netcap,\n"
         "which members of the group vela may run (root needs no helper). Without it,\n"
         "those modes are refused (exit status 11): " +
         std::string(kCaptureRemedyText) +
         ".\n"
         "The check alone (mode 1) needs no such rights. Run it only on a network you\n"
         "are allowed to survey.\n"
         "\n"
         "Exit status (when several apply: 4 before 3 before 5 before the verdict):\n" +
         CliExitHelp();
}

}  // namespace vela
