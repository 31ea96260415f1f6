// Diagnostics of the reporting and mail code on standard error.
#include "report/report_debug.h"

#include <cstdio>
#include <mutex>

namespace vela {

void ReportDebugOut(const std::string& message) {
  static std::mutex lock;
  std::string line = message;
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  std::lock_guard<std::mutex> guard(lock);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vela
