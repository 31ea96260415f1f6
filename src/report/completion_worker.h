// The completion page's worker and its decisions, apart from the widgets: the
// status texts, the report text, the summary rows, the mail, and when the
// buttons come back. The front-end passes callbacks that post to its thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "report/survey_mail.h"
#include "report/survey_report.h"

namespace vela {

inline constexpr char kCompletionStatusText[] = "診断詳細";                                 // 131
inline constexpr char kCompletionSendingSuffix[] = " (結果送信中...)";
inline constexpr int kAutoExitTimerId = 2500;
inline constexpr int kAutoExitTimerMs = 1000;
inline constexpr int kWorkerWaitMs = 1000;

struct CompletionCallbacks {
  std::function<void(const std::string&)> setStatus;
  std::function<void(const std::string&)> setReportText;  // held by the page for saving
  std::function<void(const std::vector<SummaryRow>&)> fillSummary;
  std::function<void()> mailFailed;          // show message 120
  // How the mail went (before mailDelivered or mailFailed): the survey keeps
  // the report when it did not go out, and tells where and why.
  std::function<void(const SurveyMailResult&)> mailResult;
  std::function<void()> mailDelivered;       // delivered flag on, quit mode 2
  std::function<void()> startAutoExitTimer;  // timer 2500, 1000 ms
  std::function<void()> enableButtons;       // 1024, 1025, 1010 and the close command
  std::function<void()> repaint;
};

struct CompletionWorkerOptions {
  int initialPauseMs = 1000;
  SurveyMailOptions mail;
};

// The worker's steps in order; runs on the caller's thread.
void RunCompletionWorker(const SurveyReportInputs& in, const CompletionCallbacks& cb,
                         const CompletionWorkerOptions& options = {});

// Whether leaving with "終了(&N)" asks message 110 first.
inline bool CompletionFinishAsks(bool delivered, bool autoExit) { return !delivered && !autoExit; }
// Whether "もう一度(&R)" asks message 134 first.
inline bool CompletionRepeatAsks(bool delivered) { return !delivered; }

}  // namespace vela
