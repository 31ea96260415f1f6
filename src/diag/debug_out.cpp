// One formatted line to standard error with a single write, so that worker
// threads writing at the same time do not interleave within a line.
#include "diag/debug_out.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

void DebugOut(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(buffer, sizeof buffer - 1, format, args);
  va_end(args);
  if (length < 0) return;
  if (length > static_cast<int>(sizeof buffer) - 2) length = static_cast<int>(sizeof buffer) - 2;
  buffer[length++] = '\n';
  const char* cursor = buffer;
  size_t left = static_cast<size_t>(length);
  while (left > 0) {
    ssize_t written = write(STDERR_FILENO, cursor, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nothing sensible to do when stderr is gone
    cursor += written;
    left -= static_cast<size_t>(written);
  }
}
