// Diagnostics of the reporting and mail code on the diagnostic channel.
#include "report/report_debug.h"

namespace vela {

void ReportDebugOut(const std::string& message, DiagLevel level) {
  if (!DiagEnabled(level)) return;
  // A peer's reply is data, never a format.
  Diag(level, "%.*s", static_cast<int>(message.size()), message.c_str());
}

}  // namespace vela
