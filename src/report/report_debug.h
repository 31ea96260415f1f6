// Diagnostics of the reporting and mail code: one line per message on the
// program's diagnostic channel. Passwords and AUTH answers are never passed here.
#pragma once

#include <string>

#include "diag/diag_log.h"

namespace vela {

// Writes MESSAGE as one line (a trailing "\n" is not doubled); the mail dialogue
// is verbose, failures are passed at the warning level.
void ReportDebugOut(const std::string& message, DiagLevel level = DiagLevel::kVerbose);

}  // namespace vela
