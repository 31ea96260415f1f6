// One survey as both front-ends run it: each stage of the plan started on the
// survey's host (settings, communication check, detection, completion with
// report and mail), its workers owned here, their results brought back to the
// host's thread and kept as the survey's outcome. The wizard's pages and the
// CLI start the stages and present what the events tell them; neither decides
// what a stage does.
//
// Completion: the outcome's `delivery` tells what became of the results. When
// they were mailed: the sender, the recipients, the server, the Message-ID and
// the time. When the mail failed: the reason (one line, English and Japanese)
// and where the report and its archive were kept (the user's state folder,
// 0700, files 0600) so that the survey is never lost. It is complete before
// CompletionCallbacks::mailFailed or ::mailDelivered reaches the front-end,
// and SendAgain() tries the mail once more; when that mail goes out, the
// kept survey is removed.
//
// Threads: everything here runs on the host's thread, and every event comes
// there, except SurveyEvents::routeOutput (the route worker's own thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/communication_check.h"
#include "app/detection_run.h"
#include "app/survey_delivery.h"
#include "app/survey_plan.h"
#include "app/survey_host.h"
#include "report/completion_worker.h"

namespace vela {

// What a stage tells its front-end. Unset members are not called.
struct SurveyEvents {
  OutputView routeOutput;                              // check: the route text as it grows (worker thread)
  std::function<void(const CheckVerdict&)> checked;    // check: the verdict, already in the state
  DetectionView detection;                             // detection: the run's view
  CompletionCallbacks completion;                      // completion: the worker's steps, in order
  std::function<void(SurveyStage)> ended;              // any stage: its results are in
};

// What the survey came to so far.
struct SurveyOutcome {
  bool settingsLoaded = false;
  bool checked = false;             // the check gave its verdict
  CheckVerdict verdict;
  bool detectionRan = false;        // detection was started
  bool detectionStarted = false;    // ... and the library ran
  bool detectionFinished = false;   // its results are out
  bool classified = false;          // the device server answered
  int classifyError = 0;
  size_t deviceRows = 0;            // rows of the device list at the end
  bool completed = false;           // the completion worker has ended
  std::string reportText;
  std::vector<SummaryRow> summary;
  bool delivered = false;           // the mail went out
  SurveyDelivery delivery;          // what was sent, to whom and when; or why not
};

struct SurveyRunOptions {
  // Loads the settings (the local file, then the download); runs on a worker.
  std::function<bool(SurveySettings*)> loadSettings;  // unset: the program's own loader
  RouteCheckCommands routeCommands;
  DetectionOptions detection;
  CompletionWorkerOptions completion;
  // Where an unsent report is kept; empty = the user's state folder.
  std::string keepFolder;
};

class SurveyRun {
 public:
  // STATE and HOST must outlive the run.
  SurveyRun(SurveyState& state, TDisHost& host, SurveyRunOptions options = {});
  // Cancels what can be cancelled and joins every worker (a mail still going
  // ends on its own time-outs first).
  ~SurveyRun();
  SurveyRun(const SurveyRun&) = delete;
  SurveyRun& operator=(const SurveyRun&) = delete;

  // A new survey on CHOICES: the state takes them over and the outcome is
  // cleared. The settings stay.
  void Begin(const SurveyChoices& choices);

  // Starts STAGE with EVENTS, leaving the stage before it first. False when it
  // could not start (detection on an adapter the library cannot use: the
  // outcome says so and the survey has nothing left to do).
  bool Start(SurveyStage stage, SurveyEvents events);
  // The stage started last, and whether its results are in.
  SurveyStage Stage() const { return stage_; }
  bool StageDone() const { return done_; }
  // The stage that follows the current one in the state's mode; kFinished
  // once completion has run, or after a detection that could not start.
  SurveyStage NextStage() const;

  // Ends the current stage early, without its results. False when its worker
  // cannot be stopped (the settings download, the mail): it ends on its own.
  bool Cancel();
  // Ends STAGE when it is the current one and still holds anything (a page
  // that goes away ends its own stage); a detection left for the next stage
  // goes with its page too.
  void End(SurveyStage stage);
  // Whether the completion has ended with results that were to be mailed and
  // were not: SendAgain can try once more.
  bool CanSendAgain() const;
  // Runs the completion again on the same results (a new report, a new mail),
  // with EVENTS. The report kept after the first failure stays the one kept.
  // False when CanSendAgain() is not.
  bool SendAgain(SurveyEvents events);
  // Takes up a survey that an earlier run kept unsent (KEPT: its folder and
  // files), as if this run's own mail had just failed: the state must hold
  // its results and the settings be loaded. SendAgain then mails it.
  void AdoptUnsent(const KeptReport& kept);
  // Waits up to MS for the completion worker; true when it has ended.
  bool WaitForCompletion(int ms);

  const SurveyOutcome& Outcome() const { return outcome_; }
  // The detection of this survey, while it is the current stage (else null).
  const DetectionRun* Detection() const { return detection_.get(); }

 private:
  struct WorkerEnd;  // a worker's end, for the waits
  void StartSettings();
  void StartCheck();
  bool StartDetection();
  void StartCompletion();
  void Finish();
  void Leave();
  // Runs FN on the host's thread if this run still exists then.
  void PostHere(std::function<void(SurveyRun&)> fn);

  SurveyState& state_;
  TDisHost& host_;
  SurveyRunOptions options_;
  SurveyEvents events_;
  SurveyOutcome outcome_;
  SurveyStage stage_ = SurveyStage::kSettings;
  bool started_ = false;  // a stage was started since Begin
  bool done_ = false;

  std::unique_ptr<CommunicationCheck> check_;
  std::unique_ptr<DetectionRun> detection_;
  // The detection the survey has moved on from: the step that moved on may
  // be its own auto-exit timer, so it goes later (End, Begin, the run's end).
  std::unique_ptr<DetectionRun> leftDetection_;
  std::shared_ptr<WorkerEnd> completionEnd_;
  // Closures posted from the workers check it: the run may be gone by then.
  std::shared_ptr<SurveyRun*> alive_;
  // Last: joined before anything else goes. A repeated survey may start while
  // the last mail still goes; its worker stays here until the run ends.
  std::vector<std::jthread> workers_;
};

}  // namespace vela
