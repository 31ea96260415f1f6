// vela-discover's options: GNU-style long options ("--time=30" or "--time 30")
// and the short forms of the common ones.
#include "cli/cli_discover_options.h"

#include "cli/cli_args.h"

namespace vela {

bool ParseDiscoverOptions(const std::vector<std::string>& args, DiscoverOptions* options, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
    }
    auto takeValue = [&](const char* name) -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        *error = std::string("option ") + name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "-i" || arg == "--interface") {
      if (!takeValue("--interface")) return false;
      options->interface_name = value;
    } else if (arg == "-t" || arg == "--time") {
      if (!takeValue("--time")) return false;
      if (!ParseIntArg(value, 1, 86400, &options->seconds)) {
        *error = "--time takes seconds from 1 to 86400, not '" + value + "'";
        return false;
      }
    } else if (arg == "--audit-ttl" || arg == "--audit-period") {
      if (!takeValue(arg.c_str())) return false;
      int* target = arg == "--audit-ttl" ? &options->audit_ttl_ms : &options->audit_period_ms;
      if (!ParseIntArg(value, 100, 3600000, target)) {
        *error = arg + " takes milliseconds from 100 to 3600000, not '" + value + "'";
        return false;
      }
    } else if (arg == "-p" || arg == "--ports") {
      if (!takeValue("--ports")) return false;
      if (!ParsePortListArg(value, &options->ports)) {
        *error = "--ports takes TCP ports from 1 to 65535 separated by commas, not '" + value + "'";
        return false;
      }
    } else if (arg == "--log-dir") {
      if (!takeValue("--log-dir")) return false;
      if (value.empty()) {
        *error = "--log-dir needs a folder";
        return false;
      }
      options->log_dir = value;
    } else if (arg == "--xml") {
      options->xml = true;
    } else if (arg == "--json") {
      options->json = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "-v" || arg == "--verbose") {
      options->verbose = true;
    } else if (arg == "--stats") {
      options->stats = true;
    } else {
      *error = "unknown option '" + args[i] + "'";
      return false;
    }
    if (hasValue && (arg == "--xml" || arg == "--json" || arg == "--quiet" || arg == "--verbose" || arg == "--stats" || arg == "--help" ||
                     arg == "--version")) {
      *error = "option " + arg + " takes no value";
      return false;
    }
  }
  if (options->xml && options->json) {
    *error = "--xml and --json cannot be combined";
    return false;
  }
  return true;
}

std::string DiscoverUsage() {
  return "Usage: vela-discover [OPTION]...\n"
         "Discover the devices of the local network on one adapter: passive capture\n"
         "(ARP, DHCP, SSDP, NetBIOS announcements) and active probes (ARP sweep, SNMP,\n"
         "UPnP, NetBIOS names, web page titles, SSH/Telnet banners, TCP port scans).\n"
         "\n"
         "  -i, --interface=NAME   adapter to use (default: the first connected one)\n"
         "  -t, --time=SECONDS     how long to discover (default 60)\n"
         "  -p, --ports=LIST       TCP ports to scan on every device, e.g. 22,23,80\n"
         "                         (default: the library's list of 66 ports)\n"
         "      --xml              print the device-data-list XML document at the end\n"
         "      --json             print every device and fact as JSON at the end\n"
         "  -q, --quiet            no line per event; only the result at the end\n"
         "  -v, --verbose          also show the library's log on standard error\n"
         "      --stats            at the end, how long the engines' steps took (stderr)\n"
         "      --log-dir=DIR      folder of the library log file (default: the working\n"
         "                         directory; created only when a line is written)\n"
         "      --audit-ttl=MS     probe addresses silent for this long (default 60000)\n"
         "      --audit-period=MS  pause between audit passes (default 60000)\n"
         "  -h, --help             show this help and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "Standard output: one line per event as it happens (seconds since start,\n"
         "FOUND, LOST or DATA, IP, MAC, what was learned), then a table of every device.\n"
         "With --xml or --json, standard output holds only the document and the event\n"
         "lines go to standard error. Standard error: errors, and the library log\n"
         "with --verbose. The library log file libdis_<ticks>.log is written in the\n"
         "working directory or the folder of --log-dir.\n"
         "\n"
         "Needs CAP_NET_RAW and CAP_NET_ADMIN (or root): it captures frames and sends\n"
         "ARP requests and SYN probes. Run it only on a network you are allowed to survey.\n"
         "\n"
         "Exit status: 0 discovery ran, 1 the library failed, 2 bad command line,\n"
         "3 no such or no usable adapter, 4 missing privileges.\n";
}

}  // namespace vela
