// Diagnostics of the application layer: one line per message on standard error
// (the debugger channel of this platform). Never pass a password or key here.
#pragma once

namespace vela {

void ServerTrace(const char* function, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace vela
