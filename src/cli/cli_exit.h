// The exit codes of vela-survey-cli: one table that the program returns, its
// --help prints, and the README and the manual page repeat.
#pragma once

#include <string>

namespace vela {

enum CliExit : int {
  kExitUsable = 0,          // the check's verdict: Vela is usable (or detection alone completed)
  kExitUnusable = 1,        // the check's verdict: a configured port was unreachable
  kExitUsage = 2,           // bad command line or option value
  kExitMailFailed = 3,      // the results were to be mailed and were not
  kExitDetectionFailed = 4, // detection could not run, or found no device to classify
  kExitOutputFailed = 5,    // the --save or --json file or the --log-dir folder cannot be written
  kExitUnsupportedSystem = 10,
  kExitNoPrivilege = 11,    // detection asked for without capture rights (not in group vela)
  kExitAlreadyRunning = 12, // another copy holds the lock
  kExitNoSettings = 13,     // settings.xml missing or unusable
  kExitNoAdapter = 14,      // no such adapter, or it cannot be surveyed
  kExitInitFailed = 15,     // the Discovery platform did not start
  kExitInterrupted = 130,   // ended by Ctrl-C or SIGTERM
};

struct CliExitRow {
  CliExit code;
  const char* meaning;
};

// Every code with its meaning, in the order of the table above.
inline constexpr CliExitRow kCliExitTable[] = {
    {kExitUsable, "the check found Vela usable (mode 2: detection completed)"},
    {kExitUnusable, "the check found Vela unusable (a port was not reachable)"},
    {kExitUsage, "bad command line or option value"},
    {kExitMailFailed, "the results could not be mailed"},
    {kExitDetectionFailed, "device detection could not run, or found no device to classify"},
    {kExitOutputFailed, "the --save or --json file or the --log-dir folder cannot be written"},
    {kExitUnsupportedSystem, "unsupported system"},
    {kExitNoPrivilege, "device detection needs capture rights (the group vela)"},
    {kExitAlreadyRunning, "another copy is running"},
    {kExitNoSettings, "no usable settings file"},
    {kExitNoAdapter, "no such adapter, or it cannot be surveyed"},
    {kExitInitFailed, "the Discovery platform could not start"},
    {kExitInterrupted, "interrupted (Ctrl-C or SIGTERM)"},
};

// The table as --help shows it, one "  CODE  meaning" line per code.
std::string CliExitHelp();

// What a run that started came to.
struct CliOutcome {
  bool detectionFailed = false;
  bool mailFailed = false;
  bool outputFailed = false;
  bool checked = false;  // the check gave a verdict
  bool usable = false;
};

// The code of a run that started: 4 before 3 before 5 before the verdict.
CliExit CliExitForOutcome(const CliOutcome& outcome);

// The code of a start-up refusal's message (113, 114, 117, 119, 102, 112);
// kExitInitFailed for any other.
CliExit CliExitForMessage(int message);

}  // namespace vela
