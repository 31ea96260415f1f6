// SurveyRun: each stage's start, the workers' results posted back to the
// host's thread, and the outcome they make up.
#include "app/survey_run.h"

#include <chrono>
#include <ctime>

#include "app/kept_survey.h"
#include "app/survey_inputs.h"
#include "diag/diag_log.h"

namespace vela {

struct SurveyRun::WorkerEnd {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  void Mark() {
    std::lock_guard<std::mutex> guard(m);
    done = true;
    cv.notify_all();
  }
  bool WaitFor(int ms) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
  }
};

SurveyRun::SurveyRun(SurveyState& state, TDisHost& host, SurveyRunOptions options)
    : state_(state), host_(host), options_(std::move(options)), alive_(std::make_shared<SurveyRun*>(this)) {
  if (!options_.loadSettings) options_.loadSettings = [](SurveySettings* s) { return LoadSettingsForSurvey(s); };
}

SurveyRun::~SurveyRun() {
  *alive_ = nullptr;
  check_.reset();      // cancels and joins the check's workers
  detection_.reset();  // ends the detection and its workers
  leftDetection_.reset();
  workers_.clear();    // joins the settings and completion workers
}

void SurveyRun::PostHere(std::function<void(SurveyRun&)> fn) {
  std::weak_ptr<SurveyRun*> alive = alive_;
  host_.Post([alive, fn = std::move(fn)] {
    auto run = alive.lock();
    if (run && *run != nullptr) fn(**run);
  });
}

void SurveyRun::Begin(const SurveyChoices& choices) {
  End(stage_);
  leftDetection_.reset();
  ApplySurveyChoices(state_, choices);
  const bool settings = outcome_.settingsLoaded;
  outcome_ = SurveyOutcome();
  outcome_.settingsLoaded = settings;
  started_ = false;
  done_ = false;
}

SurveyStage SurveyRun::NextStage() const {
  if (!started_) return SurveyStage::kSettings;
  if (!done_) return SurveyStage::kFinished;  // cancelled, or still running
  if (stage_ == SurveyStage::kSettings && !outcome_.settingsLoaded) return SurveyStage::kFinished;
  if (stage_ == SurveyStage::kDetection && !outcome_.detectionStarted) return SurveyStage::kFinished;
  return NextSurveyStage(stage_, state_.mode);
}

bool SurveyRun::Start(SurveyStage stage, SurveyEvents events) {
  Leave();
  events_ = std::move(events);
  stage_ = stage;
  started_ = true;
  done_ = false;
  switch (stage) {
    case SurveyStage::kSettings: StartSettings(); return true;
    case SurveyStage::kCheck: StartCheck(); return true;
    case SurveyStage::kDetection: return StartDetection();
    case SurveyStage::kCompletion: StartCompletion(); return true;
    case SurveyStage::kFinished: Finish(); return true;
  }
  return false;
}

void SurveyRun::Finish() {
  done_ = true;
  if (events_.ended) events_.ended(stage_);
}

void SurveyRun::StartSettings() {
  auto load = options_.loadSettings;
  std::weak_ptr<SurveyRun*> alive = alive_;
  TDisHost* host = &host_;
  workers_.emplace_back([load, alive, host] {
    auto settings = std::make_shared<SurveySettings>();
    const bool loaded = load(settings.get());
    host->Post([alive, settings, loaded] {
      auto run = alive.lock();
      if (!run || *run == nullptr) return;
      SurveyRun& self = **run;
      if (self.stage_ != SurveyStage::kSettings || self.done_) return;
      if (loaded) self.state_.ApplySettings(*settings);
      self.outcome_.settingsLoaded = loaded;
      self.Finish();
    });
  });
}

void SurveyRun::StartCheck() {
  CommunicationCheck::Callbacks cb;
  cb.routeOutput = events_.routeOutput;
  std::weak_ptr<SurveyRun*> alive = alive_;
  TDisHost* host = &host_;
  cb.verdict = [alive, host](const CheckVerdict& verdict) {
    host->Post([alive, verdict] {
      auto run = alive.lock();
      if (!run || *run == nullptr) return;
      SurveyRun& self = **run;
      if (self.stage_ != SurveyStage::kCheck || self.done_ || !self.check_) return;
      self.check_.reset();  // both workers have ended; joined here
      ApplyCheckVerdict(self.state_, verdict);
      self.outcome_.checked = true;
      self.outcome_.verdict = verdict;
      if (self.events_.checked) self.events_.checked(verdict);
      self.Finish();
    });
  };
  check_ = CommunicationCheck::Start(state_, cb, options_.routeCommands);
}

bool SurveyRun::StartDetection() {
  DetectionView view = events_.detection;
  view.finished = [this] {
    outcome_.detectionFinished = true;
    outcome_.classified = detection_->Classified();
    outcome_.classifyError = detection_->ErrorCode();
    outcome_.deviceRows = detection_->List().Rows().size();
    if (events_.detection.finished) events_.detection.finished();
    Finish();
  };
  outcome_.detectionRan = true;
  detection_ = std::make_unique<DetectionRun>(state_, host_, view, options_.detection);
  outcome_.detectionStarted = detection_->Start();
  if (!outcome_.detectionStarted) {
    detection_.reset();
    Finish();
  }
  return outcome_.detectionStarted;
}

void SurveyRun::StartCompletion() {
  auto end = std::make_shared<WorkerEnd>();
  completionEnd_ = end;
  // Each step of the worker comes to the host's thread, in order; the outcome
  // takes it before the front-end sees it. Steps of a completion that is no
  // longer the current one (the next survey has begun) are dropped.
  auto post = [this, end](std::function<void(SurveyRun&, const CompletionCallbacks&)> fn) {
    PostHere([end, fn = std::move(fn)](SurveyRun& r) {
      if (r.completionEnd_ == end) fn(r, r.events_.completion);
    });
  };
  CompletionCallbacks cb;
  cb.setStatus = [post](const std::string& text) {
    post([text](SurveyRun&, const CompletionCallbacks& to) {
      if (to.setStatus) to.setStatus(text);
    });
  };
  cb.setReportText = [post](const std::string& text) {
    post([text](SurveyRun& r, const CompletionCallbacks& to) {
      r.outcome_.reportText = text;
      if (to.setReportText) to.setReportText(text);
    });
  };
  cb.fillSummary = [post](const std::vector<SummaryRow>& rows) {
    post([rows](SurveyRun& r, const CompletionCallbacks& to) {
      r.outcome_.summary = rows;
      if (to.fillSummary) to.fillSummary(rows);
    });
  };
  cb.mailFailed = [post] {
    post([](SurveyRun&, const CompletionCallbacks& to) {
      if (to.mailFailed) to.mailFailed();
    });
  };
  // The report is kept on the worker's thread, before the front-end hears of
  // the failure; a report kept by an earlier attempt of this survey stays it.
  const std::string keep_folder = options_.keepFolder.empty() ? UnsentReportFolder() : options_.keepFolder;
  const KeptReport kept_before = outcome_.delivery.kept;
  outcome_.delivery = SurveyDelivery();
  outcome_.delivery.sending = state_.sendOnCompletion;
  outcome_.delivered = false;
  const SurveyReportInputs inputs = state_.ReportInputs();
  cb.mailResult = [post, inputs, keep_folder, kept_before](const SurveyMailResult& result) {
    SurveyDelivery delivery = DescribeDelivery(inputs, result, std::time(nullptr));
    if (!delivery.delivered) {
      delivery.kept = kept_before.report.empty() ? KeepUnsentReport(keep_folder, inputs, delivery.at) : kept_before;
      if (delivery.kept.report.empty())
        Diag(DiagLevel::kWarning, "the unsent report could not be kept: %s", delivery.kept.error.c_str());
    } else if (!kept_before.folder.empty()) {
      // Sent at last: the copy kept for this moment holds customer data and
      // would be offered for sending again.
      std::string why;
      if (!RemoveKeptSurvey(kept_before.folder, &why))
        Diag(DiagLevel::kWarning, "the sent survey's kept copy stays: %s", why.c_str());
    }
    post([delivery](SurveyRun& r, const CompletionCallbacks&) { r.outcome_.delivery = delivery; });
  };
  cb.mailDelivered = [post] {
    post([](SurveyRun& r, const CompletionCallbacks& to) {
      r.outcome_.delivered = true;
      if (to.mailDelivered) to.mailDelivered();
    });
  };
  cb.startAutoExitTimer = [post] {
    post([](SurveyRun&, const CompletionCallbacks& to) {
      if (to.startAutoExitTimer) to.startAutoExitTimer();
    });
  };
  cb.enableButtons = [post] {
    post([](SurveyRun&, const CompletionCallbacks& to) {
      if (to.enableButtons) to.enableButtons();
    });
  };
  cb.repaint = [post] {
    post([](SurveyRun&, const CompletionCallbacks& to) {
      if (to.repaint) to.repaint();
    });
  };
  const CompletionWorkerOptions options = options_.completion;
  workers_.emplace_back([inputs, cb, options, end, post] {
    RunCompletionWorker(inputs, cb, options);
    end->Mark();
    post([](SurveyRun& r, const CompletionCallbacks&) {
      r.outcome_.completed = true;
      r.Finish();
    });
  });
}

bool SurveyRun::CanSendAgain() const {
  const SurveyDelivery& d = outcome_.delivery;
  return stage_ == SurveyStage::kCompletion && done_ && d.sending && d.finished && !d.delivered;
}

bool SurveyRun::SendAgain(SurveyEvents events) {
  if (!CanSendAgain()) return false;
  outcome_.completed = false;
  return Start(SurveyStage::kCompletion, std::move(events));
}

void SurveyRun::AdoptUnsent(const KeptReport& kept) {
  End(stage_);
  stage_ = SurveyStage::kCompletion;
  started_ = true;
  done_ = true;
  outcome_.completed = true;
  outcome_.delivered = false;
  outcome_.delivery = SurveyDelivery();
  outcome_.delivery.sending = true;
  outcome_.delivery.finished = true;
  outcome_.delivery.kept = kept;
}

bool SurveyRun::Cancel() {
  if (done_ || !started_) return true;
  switch (stage_) {
    case SurveyStage::kCheck:
      if (check_) check_->Cancel();
      check_.reset();
      return true;
    case SurveyStage::kDetection:
      detection_.reset();
      return true;
    case SurveyStage::kFinished: return true;
    case SurveyStage::kSettings:
    case SurveyStage::kCompletion: return false;
  }
  return false;
}

void SurveyRun::Leave() {
  if (stage_ == SurveyStage::kDetection && detection_) {
    leftDetection_ = std::move(detection_);
    return;
  }
  End(stage_);
}

void SurveyRun::End(SurveyStage stage) {
  if (stage == SurveyStage::kDetection) leftDetection_.reset();
  if (stage != stage_) return;
  if (stage == SurveyStage::kCheck && check_) {
    check_->Cancel();
    check_.reset();
  }
  if (stage == SurveyStage::kDetection) detection_.reset();
  // A mail still going ends on its own; the survey no longer hears of it.
  if (stage == SurveyStage::kCompletion) completionEnd_.reset();
}

bool SurveyRun::WaitForCompletion(int ms) {
  // The worker may post its last steps meanwhile; they wait for the host.
  return !completionEnd_ || completionEnd_->WaitFor(ms);
}

}  // namespace vela
