// Port check and route check workers and the verdict of the check page.
#include "app/communication_check.h"

#include "app/app_messages.h"
#include "diag/port_check.h"

namespace vela {

CommunicationCheck::CommunicationCheck(const SurveyState& state, Callbacks callbacks,
                                       RouteCheckCommands commands)
    : callbacks_(std::move(callbacks)), commands_(std::move(commands)),
      target_(state.settings.tracertTarget), ports_(state.portList) {}

CommunicationCheck::~CommunicationCheck() {
  cancel_ = true;
  portWorker_ = std::jthread();  // joins
  routeWorker_ = std::jthread();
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
  check->portWorker_ = std::jthread([self] { self->RunPortCheck(); });
  check->routeWorker_ = std::jthread([self] { self->RunRouteCheck(); });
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
  portText_ = PortCheckText(ports_);
  MarkDone(kPortDone);
}

void CommunicationCheck::RunRouteCheck() {
  routeText_ = RouteCheck(target_, callbacks_.routeOutput, &cancel_, commands_);
  MarkDone(kRouteDone);
}

void ApplyCheckVerdict(SurveyState& state, const CheckVerdict& verdict) {
  state.portList = verdict.portList;
  state.portCheckText = verdict.portCheckText;
  state.routeCheckText = verdict.routeCheckText;
  state.executed |= vela::kStepRouteCheck | vela::kStepPortCheck;
  state.succeeded |= vela::kStepRouteCheck;
  if (verdict.usable) {
    state.succeeded |= vela::kStepPortCheck;
  } else {
    state.serviceUsable = false;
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
  verdict.portList = ports_;
  verdict.portCheckText = portText_;
  verdict.routeCheckText = routeText_;
  if (callbacks_.verdict) callbacks_.verdict(verdict);
}

}  // namespace vela
