// Parsing of the CLI's options.
#include "cli/cli_options.h"

#include "cli/cli_args.h"

namespace vela {

namespace {

bool NeedValue(const std::vector<std::string>& args, size_t& i, std::string* value, std::string* error) {
  if (i + 1 >= args.size()) {
    *error = "option " + args[i] + " needs a value";
    return false;
  }
  *value = args[++i];
  return true;
}

}  // namespace

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string value;
    if (a == "--help" || a == "-h") {
      options->help = true;
    } else if (a == "--version") {
      options->version = true;
    } else if (a == "--mode") {
      if (!NeedValue(args, i, &value, error)) return false;
      if (value != "0" && value != "1" && value != "2") {
        *error = "--mode must be 0, 1 or 2";
        return false;
      }
      options->mode = value[0] - '0';
    } else if (a == "--adapter") {
      if (!NeedValue(args, i, &options->adapter, error)) return false;
    } else if (a == "--minutes") {
      if (!NeedValue(args, i, &value, error)) return false;
      if (value != "5" && value != "10" && value != "15") {
        *error = "--minutes must be 5, 10 or 15";
        return false;
      }
      options->minutes = std::stoi(value);
    } else if (a == "--customer") {
      if (!NeedValue(args, i, &options->customer, error)) return false;
    } else if (a == "--licence") {
      if (!NeedValue(args, i, &options->licence, error)) return false;
    } else if (a == "--send") {
      options->send = true;
    } else if (a == "--no-send") {
      options->send = false;
    } else if (a == "--auto-exit") {
      options->auto_exit = true;
    } else if (a == "--save") {
      if (!NeedValue(args, i, &options->save_path, error)) return false;
    } else if (a == "--detect-seconds") {
      if (!NeedValue(args, i, &value, error)) return false;
      if (!ParseIntArg(value, 1, 900, &options->detect_seconds)) {
        *error = "--detect-seconds takes seconds from 1 to 900, not '" + value + "'";
        return false;
      }
    } else if (a == "--scan-ports") {
      if (!NeedValue(args, i, &value, error)) return false;
      if (!ParsePortListArg(value, &options->scan_ports)) {
        *error = "--scan-ports takes TCP ports from 1 to 65535 separated by commas, not '" + value + "'";
        return false;
      }
    } else if (a == "--no-ping-sweep") {
      options->ping_sweep = false;
    } else {
      *error = "unknown option: " + a;
      return false;
    }
  }
  return true;
}

std::string CliUsage() {
  return "usage: vela-survey-cli [options]\n"
         "Runs the Vela survey without a window: communication check and/or device\n"
         "detection on one adapter, then the report (printed, saved, mailed).\n"
         "\n"
         "  --mode 0|1|2       0 check and detection (default), 1 check only, 2 detection only\n"
         "  --adapter IFACE    the adapter to survey (default: the first connected one)\n"
         "  --minutes 5|10|15  length of device detection (default 15)\n"
         "  --customer NAME    customer name (at most 30 characters)\n"
         "  --licence NO       licence number (10 letters and digits)\n"
         "  --send             mail the results when done (default)\n"
         "  --no-send          do not mail the results\n"
         "  --auto-exit        end without waiting once the results are sent\n"
         "  --save FILE        save the survey report to FILE (\".txt\" is added when missing)\n"
         "  --detect-seconds N a shorter device detection of N seconds (1 to 900; for\n"
         "                     tests and demonstrations, overrides --minutes)\n"
         "  --scan-ports LIST  TCP ports scanned on every device, e.g. 22,80,9100\n"
         "                     (default: the library's list of 66 ports)\n"
         "  --no-ping-sweep    do not ping every address of the subnet while detecting\n"
         "  --help             this text\n"
         "  --version          the program's version\n"
         "\n"
         "Needs CAP_NET_RAW and CAP_NET_ADMIN (or root). The settings file settings.xml is\n"
         "read from the program folder (or $VELA_PROGRAM_DIR).\n";
}

}  // namespace vela
