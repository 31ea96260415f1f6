// The diagnostics of the front-ends: the one channel with levels (its file,
// its threshold) and where the Discovery library's own log goes.
#pragma once

#include <string>

#include "diag/diag_log.h"

namespace vela {

// The Discovery library's log: written in FOLDER (empty: the working
// directory), never on the terminal.
void RouteLibraryLog(const std::string& folder);

}  // namespace vela
