// "function: message" lines of the application layer on the diagnostic channel.
#include "server/server_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vela {
namespace {

void Trace(DiagLevel level, const char* function, const char* format, va_list args) {
  if (!DiagEnabled(level)) return;
  char body[1024];
  vsnprintf(body, sizeof(body), format, args);
  Diag(level, "%s: %s", function, body);
}

}  // namespace

void ServerTrace(DiagLevel level, const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Trace(level, function, format, args);
  va_end(args);
}

void ServerTrace(const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Trace(DiagLevel::kWarning, function, format, args);
  va_end(args);
}

}  // namespace vela
