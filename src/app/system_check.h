// The operating-system check of start-up: Linux with kernel 4.0 or later.
#pragma once

#include <string>

namespace vela {

// True for sysname "Linux" with a release of major version 4 or later.
bool IsSupportedSystem(const std::string& sysname, const std::string& release);
// The same question asked of the running system (uname).
bool IsSupportedSystem();

}  // namespace vela
