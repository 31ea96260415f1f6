// Diagnostics of the reporting and mail code: one line per message on the
// debugger channel (standard error). Passwords are never passed here.
#pragma once

#include <string>

namespace vela {

// Writes MESSAGE as one line to standard error (a trailing "\n" is not doubled).
void ReportDebugOut(const std::string& message);

}  // namespace vela
