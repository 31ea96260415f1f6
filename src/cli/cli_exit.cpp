// The exit code table of vela-survey-cli as text, and the codes of the
// start-up refusals.
#include "cli/cli_exit.h"

#include <cstdio>

#include "app/app_messages.h"

namespace vela {

std::string CliExitHelp() {
  std::string out;
  for (const CliExitRow& row : kCliExitTable) {
    char line[160];
    snprintf(line, sizeof line, "  %3d  %s\n", static_cast<int>(row.code), row.meaning);
    out += line;
  }
  return out;
}

CliExit CliExitForOutcome(const CliOutcome& o) {
  if (o.detectionFailed) return kExitDetectionFailed;
  if (o.mailFailed) return kExitMailFailed;
  if (o.outputFailed) return kExitOutputFailed;
  return o.checked && !o.usable ? kExitUnusable : kExitUsable;
}

CliExit CliExitForMessage(int message) {
  switch (message) {
    case kMsgUnsupportedOs: return kExitUnsupportedSystem;
    case kMsgNoPrivilege: return kExitNoPrivilege;
    case kMsgAlreadyRunning: return kExitAlreadyRunning;
    case kMsgNoSettings: return kExitNoSettings;
    case kMsgNoAdapter: return kExitNoAdapter;
    default: return kExitInitFailed;
  }
}

}  // namespace vela
