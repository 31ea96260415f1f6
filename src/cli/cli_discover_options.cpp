// vela-discover's options through getopt_long: GNU long options ("--time=30"
// or "--time 30") and the short forms of the common ones.
#include "cli/cli_discover_options.h"

#include "cli/cli_args.h"
#include "cli/cli_capture_rights.h"

namespace vela {

namespace {

enum : int {
  kOptXml = 256,
  kOptJson,
  kOptStats,
  kOptLogDir,
  kOptAuditTtl,
  kOptAuditPeriod,
  kOptVersion,
};

const option kLongOptions[] = {
    {"interface", required_argument, nullptr, 'i'},
    {"time", required_argument, nullptr, 't'},
    {"ports", required_argument, nullptr, 'p'},
    {"xml", no_argument, nullptr, kOptXml},
    {"json", no_argument, nullptr, kOptJson},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"stats", no_argument, nullptr, kOptStats},
    {"log-dir", required_argument, nullptr, kOptLogDir},
    {"audit-ttl", required_argument, nullptr, kOptAuditTtl},
    {"audit-period", required_argument, nullptr, kOptAuditPeriod},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

bool TakeValue(int value, const std::string& arg, DiscoverOptions* o, std::string* error) {
  switch (value) {
    case 'i':
      if (arg.empty()) {
        *error = "--interface needs an adapter name";
        return false;
      }
      o->interfaceName = arg;
      return true;
    case 't':
      if (!ParseIntArg(arg, 1, 86400, &o->seconds)) {
        *error = "--time takes seconds from 1 to 86400, not '" + Shown(arg) + "'";
        return false;
      }
      return true;
    case 'p':
      if (!ParsePortListArg(arg, &o->ports)) {
        *error = "--ports takes TCP ports from 1 to 65535 separated by commas, not '" + Shown(arg) + "'";
        return false;
      }
      return true;
    case kOptAuditTtl:
    case kOptAuditPeriod:
      if (!ParseIntArg(arg, 100, 3600000, value == kOptAuditTtl ? &o->auditTtlMs : &o->auditPeriodMs)) {
        *error = std::string(value == kOptAuditTtl ? "--audit-ttl" : "--audit-period") +
                 " takes milliseconds from 100 to 3600000, not '" + Shown(arg) + "'";
        return false;
      }
      return true;
    case kOptLogDir:
      if (arg.empty()) {
        *error = "--log-dir needs a folder";
        return false;
      }
      o->logDir = arg;
      return true;
    case kOptXml: o->xml = true; return true;
    case kOptJson: o->json = true; return true;
    case 'q': o->quiet = true; return true;
    case 'v': o->verbose = true; return true;
    case kOptStats: o->stats = true; return true;
    case 'h': o->help = true; return true;
    case kOptVersion: o->version = true; return true;
    default: *error = "internal: unhandled option"; return false;
  }
}

}  // namespace

bool ParseDiscoverOptions(const std::vector<std::string>& args, DiscoverOptions* options, std::string* error) {
  if (!ParseGetopt(
          args, "i:t:p:qvh", kLongOptions,
          [&](int value, const std::string& arg) { return TakeValue(value, arg, options, error); }, error))
    return false;
  if (options->xml && options->json) {
    *error = "--xml and --json cannot be combined";
    return false;
  }
  return true;
}

std::string DiscoverUsage() {
  return "Usage: vela-discover [OPTION]...\n"
         "Discover the devices of the local network on one adapter: passive capture\n"
         "(ARP; DHCP with the client's fingerprint, options 55, 57 and 60; SSDP;\n"
         "NetBIOS, mDNS and WS-Discovery announcements; IPv6 neighbour discovery) and\n"
         "active probes (ARP sweep, an echo to all IPv6 nodes, SNMP, UPnP, mDNS/DNS-SD\n"
         "and WS-Discovery queries, NetBIOS names, web page titles, SSH/Telnet banners,\n"
         "TCP port scans).\n"
         "\n"
         "  -i, --interface=NAME   adapter to use (default: the first connected one)\n"
         "  -t, --time=SECONDS     how long to discover (default 60)\n"
         "  -p, --ports=LIST       TCP ports to scan on every device, e.g. 22,23,80\n"
         "                         (default: the library's list of 66 ports)\n"
         "      --xml              print the device-data-list XML document at the end\n"
         "      --json             print every device and fact as JSON at the end\n"
         "  -q, --quiet            no line per event; only the result at the end\n"
         "  -v, --verbose          also show the library's log on standard error\n"
         "      --stats            at the end, how long the engines' steps took and how many\n"
         "                         captured frames were dropped (stderr)\n"
         "      --log-dir=DIR      folder of the library log file (default: the state\n"
         "                         folder; created only when a line is written)\n"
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
         "folder of --log-dir, else in $XDG_STATE_HOME/vela (~/.local/state/vela).\n"
         "\n"
         "It captures frames and sends ARP requests and SYN probes through the capture\n"
         "helper vela-netcap, which members of the group vela may run (root needs no\n"
         "helper). Without it, it ends with exit status 4: " +
         CaptureRightsRefusal() +
         ".\n"
         "Run it only on a network you are allowed to survey.\n"
         "\n"
         "Exit status: 0 discovery ran, 1 the library failed, 2 bad command line,\n"
         "3 no such or no usable adapter, 4 no capture rights.\n";
}

}  // namespace vela
