// Route check: "ip address show" and "ip route show" stand for the system's
// IP configuration listing, "traceroute TARGET" for the route trace.
#include "diag/route_check.h"

namespace vela {

const char* const kRouteCheckDone = "確認完了...";

namespace {

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

}  // namespace

std::string RouteCheck(const std::string& target, const OutputView& view,
                       const std::atomic<bool>* cancel, const RouteCheckCommands& commands) {
  std::string text;
  if (!Cancelled(cancel)) text = RunCommand(commands.addressShow, "", view, cancel);
  if (!Cancelled(cancel)) text += RunCommand(commands.routeShow, text, view, cancel);
  text += "\r\n";
  if (!Cancelled(cancel)) {
    std::vector<std::string> trace{commands.traceroute};
    // "--" keeps a target that starts with "-" from being read as an option.
    if (!target.empty()) {
      trace.push_back("--");
      trace.push_back(target);
    }
    text += RunCommand(trace, text, view, cancel);
  }
  if (view) view(text + "\r\n" + kRouteCheckDone);
  return text;
}

}  // namespace vela
