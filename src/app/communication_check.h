// The communication check: the port check and the route check on two worker
// threads, and the verdict, given exactly once when both have ended. The wizard
// page and the CLI run the same code; their callbacks post to their own thread.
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

struct CheckVerdict {
  bool usable = true;           // every configured port was reachable
  int message = 0;              // 107 or 108
  std::vector<bool> reachable;  // per port-list entry, in order
};

class CommunicationCheck : public std::enable_shared_from_this<CommunicationCheck> {
 public:
  struct Callbacks {
    OutputView route_output;  // the route check's growing text (worker thread)
    std::function<void(const CheckVerdict&)> verdict;  // once, on a worker thread
  };

  // Done bits: port check ended, always set at start, route check ended.
  static constexpr unsigned kPortDone = 1, kStarted = 2, kRouteDone = 4, kAllDone = 7;

  // Resets the port results and starts both workers. The workers hold the
  // check alive; `state` must outlive them (the frame owns it).
  static std::shared_ptr<CommunicationCheck> Start(SurveyState& state, Callbacks callbacks,
                                                   RouteCheckCommands commands = RouteCheckCommands());
  ~CommunicationCheck();

  unsigned done_bits() const;
  bool finished() const { return done_bits() == kAllDone; }
  // Asks both workers to end early (program exit); no verdict follows then.
  void Cancel() { cancel_ = true; }

  // The verdict for a checked port list, and the run-flag changes it implies.
  static CheckVerdict Judge(const PortCheckList& list);

 private:
  CommunicationCheck(SurveyState& state, Callbacks callbacks, RouteCheckCommands commands);
  void RunPortCheck();
  void RunRouteCheck();
  void MarkDone(unsigned bit);

  SurveyState& state_;
  Callbacks callbacks_;
  RouteCheckCommands commands_;
  std::string target_;
  mutable std::mutex lock_;
  unsigned done_ = 0;
  std::atomic<bool> cancel_{false};
};
