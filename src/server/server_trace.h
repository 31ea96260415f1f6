// Diagnostics of the application layer: "function: message" lines on the
// program's diagnostic channel (diag/diag_log.h). Never pass a password or key here.
#pragma once

#include "diag/diag_log.h"

namespace vela {

// One line at `level`.
void ServerTrace(DiagLevel level, const char* function, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// One line at the warning level: something went wrong that the user may need to know.
void ServerTrace(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vela
