// What the command-line programs say when they cannot capture: the reason
// and the remedy, in the same words in each program, its --help and its manual.
#pragma once

#include <string>

namespace vela {

// "device detection needs capture rights: ask an administrator to add you to
// the group vela, then log in again".
std::string CaptureRightsRefusal();

}  // namespace vela
