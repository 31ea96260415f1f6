// Command-line options of vela-survey-cli: GNU long options ("--mode=1" or
// "--mode 1"), the short -h and -v, and the text of --help.
#pragma once

#include <string>
#include <vector>

namespace vela {

struct CliOptions {
  int mode = 0;              // 0 check and detection, 1 check only, 2 detection only
  std::string adapter;       // interface name; empty = the first connected adapter
  int minutes = 15;          // 5, 10 or 15
  std::string customer;
  std::string licence;
  bool send = true;          // agreeing to the terms turns sending on, as in the wizard
  bool autoExit = false;
  std::string savePath;     // empty = do not save the report
  std::string jsonPath;     // empty = no JSON result file
  bool printReport = false; // the whole report text on standard output
  std::string logDir;       // folder of the Discovery library's log file, always written; empty = as the settings say
  bool verbose = false;      // the diagnostic channel on standard error
  int detectSeconds = 0;    // > 0: a shorter detection than --minutes (tests, demos)
  std::vector<int> scanPorts;  // ports scanned on every device; empty = the library's 66
  bool pingSweep = true;    // sweep the subnet with ping while detecting
  bool help = false;
  bool version = false;      // --version: print "vela-survey-cli VERSION" and end
  bool sendAgain = false;    // mail a survey kept when its mail failed
  std::string keptFolder;    // ... this one; empty = the newest in the state folder
  std::string surveyOption;  // the first option given that only a new survey takes
};

// Parses ARGS (without the program name). False with ERROR set to one line
// (without the program name) on a bad option or value.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error);

// The text of --help.
std::string CliUsage();

}  // namespace vela
