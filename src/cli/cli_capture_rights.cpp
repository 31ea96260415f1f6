// The capture-rights refusal of the command-line programs.
#include "cli/cli_capture_rights.h"

#include "app/mode_choice.h"

namespace vela {

std::string CaptureRightsRefusal() { return std::string("device detection needs capture rights: ") + kCaptureRemedyText; }

}  // namespace vela
