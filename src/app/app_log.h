// The diagnostics of the front-ends: the one channel with levels (its file,
// its threshold) and where the Discovery library's own log goes, and whether
// it is written at all (the settings' "log" switch).
#pragma once

#include <string>

#include "diag/diag_log.h"

namespace vela {

// Who decides whether the Discovery library's log file is written.
enum class LibraryLogFile {
  kAlways,      // asked for on the command line
  kBySettings,  // the settings' "log" switch; until they are read the lines are held
};

// The Discovery library's log: written in FOLDER (empty: the user's state
// folder), never on the terminal, its file kept as WHO decides.
void RouteLibraryLog(const std::string& folder, LibraryLogFile who);

// The settings' "log" switch, once they are read: on writes the file (with
// the lines held so far), off writes none. Ignored when the log was asked for
// on the command line.
void FollowSettingsLogSwitch(bool on);

}  // namespace vela
