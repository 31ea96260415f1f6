// Port check and route check workers and the verdict of the check page.
#include "app/communication_check.h"

#include "app/app_messages.h"
#include "diag/port_check.h"

namespace vela {

CommunicationCheck::CommunicationCheck(const SurveyState& state, Callbacks callbacks,
                                       RouteCheckCommands commands)
    : callbacks_(std::move(callbacks)), commands_(std::move(commands)),
      target_(state.settings.tracertTarget), ports_(state.port_list) {}

CommunicationCheck::~CommunicationCheck() {
  cancel_ = true;
  port_worker_ = std::jthread();  // joins
  route_worker_ = std::jthread();
}

std::unique_ptr<CommunicationCheck> CommunicationCheck::Start(const SurveyState& state, Callbacks callbacks,
                                                              RouteCheckCommands commands) {
  std::unique_ptr<CommunicationCheck> check(
      new CommunicationCheck(state, std::move(callbacks), std::move(commands)));
  ResetPortResults(check->ports_);
  {
    std::lock_guard<std::mutex> guard(check->lock_);
    check->done_ = kStarted;
  }
  CommunicationCheck* self = check.get();
  check->port_worker_ = std::jthread([self] { self->RunPortCheck(); });
  check->route_worker_ = std::jthread([self] { self->RunRouteCheck(); });
  return check;
}

unsigned CommunicationCheck::done_bits() const {
  std::lock_guard<std::mutex> guard(lock_);
  return done_;
}

CheckVerdict CommunicationCheck::Judge(const PortCheckList& list) {
  CheckVerdict verdict;
  for (const PortCheckEntry& entry : list) {
    verdict.reachable.push_back(entry.reachable != 0);
    if (entry.reachable == 0) verdict.usable = false;
  }
  verdict.message = verdict.usable ? kMsgCheckUsable : kMsgCheckUnusable;
  return verdict;
}

void CommunicationCheck::RunPortCheck() {
  CheckPorts(ports_, &cancel_);
  port_text_ = PortCheckText(ports_);
  MarkDone(kPortDone);
}

void CommunicationCheck::RunRouteCheck() {
  route_text_ = RouteCheck(target_, callbacks_.route_output, &cancel_, commands_);
  MarkDone(kRouteDone);
}

void ApplyCheckVerdict(SurveyState& state, const CheckVerdict& verdict) {
  state.port_list = verdict.port_list;
  state.port_check_text = verdict.port_check_text;
  state.route_check_text = verdict.route_check_text;
  state.executed |= vela::kStepRouteCheck | vela::kStepPortCheck;
  state.succeeded |= vela::kStepRouteCheck;
  if (verdict.usable) {
    state.succeeded |= vela::kStepPortCheck;
  } else {
    state.service_usable = false;
  }
}

// The thread that completes the done bits gives the verdict; the lock makes
// sure only one of them sees the transition to "all done".
void CommunicationCheck::MarkDone(unsigned bit) {
  bool give_verdict = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    unsigned before = done_;
    done_ |= bit;
    give_verdict = before != kAllDone && done_ == kAllDone;
  }
  if (!give_verdict || cancel_) return;
  // Both workers have ended: their results are complete and no longer written.
  CheckVerdict verdict = Judge(ports_);
  verdict.port_list = ports_;
  verdict.port_check_text = port_text_;
  verdict.route_check_text = route_text_;
  if (callbacks_.verdict) callbacks_.verdict(verdict);
}

}  // namespace vela
