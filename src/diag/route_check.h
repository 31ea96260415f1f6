// The route check: the machine's IP configuration and a route trace to the
// configured target, captured as one text for the survey report.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "diag/run_command.h"

namespace vela {

// The commands the route check runs. The defaults are the system's tools;
// tests substitute harmless stand-ins.
struct RouteCheckCommands {
  std::vector<std::string> addressShow{"ip", "address", "show"};
  std::vector<std::string> routeShow{"ip", "route", "show"};
  std::string traceroute{"traceroute"};
};

// "確認完了...": shown after the route-check text when the check is done.
extern const char* const kRouteCheckDone;

// Runs the address and route listing, then the trace to TARGET. The target
// comes from a downloaded file: it is handed to the trace command as one
// argument after "--" (never through a shell, never as an option), and an
// empty target runs the command
// without one, so that its usage text becomes the result. Returns the
// combined text (configuration, "\r\n", trace output); VIEW follows the
// output while it grows and finally shows the text, "\r\n" and "確認完了...".
// CANCEL (may be null) ends the running command and skips the rest.
std::string RouteCheck(const std::string& target, const OutputView& view,
                       const std::atomic<bool>* cancel = nullptr,
                       const RouteCheckCommands& commands = RouteCheckCommands());

}  // namespace vela
