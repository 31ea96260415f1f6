// The communication check: the port check and the route check on two worker
// threads that the check owns, and the verdict, given exactly once when both
// have ended. The workers write only the check's own copies; the verdict
// carries the results, and the owner's thread puts them into the survey state
// (ApplyCheckVerdict). The wizard page and the CLI run the same code; their
// callbacks post to their own thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/survey_state.h"
#include "diag/route_check.h"

namespace vela {

struct CheckVerdict {
  bool usable = true;           // every configured port was reachable
  int message = 0;              // 107 or 108
  std::vector<bool> reachable;  // per port-list entry, in order
  // What the workers found, for the survey state.
  PortCheckList portList;
  std::string portCheckText;
  std::string routeCheckText;
};

// Puts a verdict's results and run flags into the survey state; called on the
// thread that owns the state (the page's or the CLI's), never on a worker.
void ApplyCheckVerdict(SurveyState& state, const CheckVerdict& verdict);

class CommunicationCheck {
 public:
  struct Callbacks {
    OutputView routeOutput;  // the route check's growing text (worker thread)
    std::function<void(const CheckVerdict&)> verdict;  // once, on a worker thread
  };

  // Done bits: port check ended, always set at start, route check ended.
  static constexpr unsigned kPortDone = 1, kStarted = 2, kRouteDone = 4, kAllDone = 7;

  // Copies the port list and the trace target out of the state and starts both
  // workers; the state is not touched afterwards.
  static std::unique_ptr<CommunicationCheck> Start(const SurveyState& state, Callbacks callbacks,
                                                   RouteCheckCommands commands = RouteCheckCommands());
  // Cancels the workers and waits for them (they look at the flag every 100 ms);
  // no verdict follows a cancelled check.
  ~CommunicationCheck();
  CommunicationCheck(const CommunicationCheck&) = delete;
  CommunicationCheck& operator=(const CommunicationCheck&) = delete;

  unsigned done_bits() const;
  bool finished() const { return done_bits() == kAllDone; }
  // Asks both workers to end early (program exit); no verdict follows then.
  void Cancel() { cancel_ = true; }

  // The verdict for a checked port list, and the run-flag changes it implies.
  static CheckVerdict Judge(const PortCheckList& list);

 private:
  CommunicationCheck(const SurveyState& state, Callbacks callbacks, RouteCheckCommands commands);
  void RunPortCheck();
  void RunRouteCheck();
  void MarkDone(unsigned bit);

  Callbacks callbacks_;
  RouteCheckCommands commands_;
  std::string target_;
  PortCheckList ports_;       // the port worker's
  std::string portText_;     // the port worker's
  std::string routeText_;    // the route worker's
  mutable std::mutex lock_;
  unsigned done_ = 0;
  std::atomic<bool> cancel_{false};
  // Last: joined before anything they use is destroyed.
  std::jthread portWorker_;
  std::jthread routeWorker_;
};

}  // namespace vela
