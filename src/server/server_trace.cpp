// One diagnostic line on standard error, written with a single call so that lines
// of different threads do not mix.
#include "server/server_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vela {

void ServerTrace(const char* function, const char* format, ...) {
  char body[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(body, sizeof(body), format, ap);
  va_end(ap);
  std::string line = std::string(function) + ": " + body + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vela
