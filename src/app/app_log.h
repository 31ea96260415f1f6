// The log files of the front-ends and who decides whether they are written:
// the diagnostic channel's file (vela-survey.log) and the Discovery library's
// log (libdis_<ticks>.log). When the settings' "log" switch decides, nothing
// is written until they are read: on writes both files with the lines held
// so far, off writes neither (errors still reach standard error).
#pragma once

#include <string>

#include "diag/diag_log.h"

namespace vela {

// Who decides whether a log file is written.
enum class LogFileChoice {
  kAlways,      // asked for on the command line
  kBySettings,  // the settings' "log" switch; until they are read the lines are held
};

// The Discovery library's log: written in FOLDER (empty: the user's state
// folder), never on the terminal, its file kept as WHO decides.
void RouteLibraryLog(const std::string& folder, LogFileChoice who);

// The diagnostic channel's file PATH, kept as WHO decides: kAlways opens it
// now (false with the reason in *ERROR when it cannot be; the lines then stay
// on standard error); kBySettings holds the lines until the settings are read.
bool RouteDiagnostics(const std::string& path, LogFileChoice who, std::string* error);

// The settings' "log" switch, once they are read, for each log routed by the
// settings: on opens the files (with the lines held so far), off writes none
// and leaves only the errors of the diagnostic channel, on standard error.
void FollowSettingsLogSwitch(bool on);

}  // namespace vela
