// Port check and route check workers and the verdict of the check page.
#include "app/communication_check.h"

#include "app/app_messages.h"
#include "diag/port_check.h"

CommunicationCheck::CommunicationCheck(SurveyState& state, Callbacks callbacks,
                                       RouteCheckCommands commands)
    : state_(state), callbacks_(std::move(callbacks)), commands_(std::move(commands)),
      target_(state.settings.tracertTarget) {}

CommunicationCheck::~CommunicationCheck() = default;

std::shared_ptr<CommunicationCheck> CommunicationCheck::Start(SurveyState& state, Callbacks callbacks,
                                                              RouteCheckCommands commands) {
  std::shared_ptr<CommunicationCheck> check(
      new CommunicationCheck(state, std::move(callbacks), std::move(commands)));
  ResetPortResults(state.port_list);
  {
    std::lock_guard<std::mutex> guard(check->lock_);
    check->done_ = kStarted;
  }
  // The workers are not waited for: each holds the check by shared ownership.
  std::thread([check] { check->RunPortCheck(); }).detach();
  std::thread([check] { check->RunRouteCheck(); }).detach();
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
  CheckPorts(state_.port_list, &cancel_);
  state_.port_check_text = PortCheckText(state_.port_list);
  MarkDone(kPortDone);
}

void CommunicationCheck::RunRouteCheck() {
  state_.route_check_text = RouteCheck(target_, callbacks_.route_output, &cancel_, commands_);
  state_.executed |= vela::kStepRouteCheck;
  state_.succeeded |= vela::kStepRouteCheck;
  MarkDone(kRouteDone);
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
  CheckVerdict verdict = Judge(state_.port_list);
  state_.executed |= vela::kStepPortCheck;
  if (verdict.usable) {
    state_.succeeded |= vela::kStepPortCheck;
  } else {
    state_.service_usable = false;
  }
  if (callbacks_.verdict) callbacks_.verdict(verdict);
}
