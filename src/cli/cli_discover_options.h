// Command-line options of vela-discover and its usage text.
#pragma once

#include <string>
#include <vector>

namespace vela {

struct DiscoverOptions {
  std::string interfaceName;  // empty: the first connected adapter
  int seconds = 60;            // how long to discover
  bool xml = false;            // print the device-data-list document at the end
  bool json = false;           // print the facts as JSON at the end
  bool quiet = false;          // no event lines, only the result
  bool verbose = false;        // echo the library log on stderr
  bool stats = false;          // engine step durations on stderr at the end
  std::string logDir;         // folder of the library log file; empty: the working directory
  std::vector<int> ports;      // empty: the library's default list of 66 ports
  int auditTtlMs = 0;        // 0: the library's default
  int auditPeriodMs = 0;     // 0: the library's default
  bool help = false;
  bool version = false;
};

// Exit codes (also in the usage text).
enum DiscoverExit {
  kDiscoverOk = 0,          // discovery ran (devices may or may not have been found)
  kDiscoverFailed = 1,      // the library could not start or run
  kDiscoverUsage = 2,       // bad command line
  kDiscoverNoAdapter = 3,   // no such adapter, or none usable
  kDiscoverNoPrivilege = 4, // capture and raw frames need CAP_NET_RAW and CAP_NET_ADMIN
};

// Parses ARGS (without the program name). False with ERROR set on a bad option.
bool ParseDiscoverOptions(const std::vector<std::string>& args, DiscoverOptions* options, std::string* error);
std::string DiscoverUsage();

}  // namespace vela
