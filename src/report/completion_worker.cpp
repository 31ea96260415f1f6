// The completion page's worker.
#include "report/completion_worker.h"

#include <chrono>
#include <thread>

namespace vela {

void RunCompletionWorker(const SurveyReportInputs& in, const CompletionCallbacks& cb,
                         const CompletionWorkerOptions& options) {
  auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  if (cb.setStatus)
    cb.setStatus(std::string(kCompletionStatusText) + (in.sendOnCompletion ? kCompletionSendingSuffix : ""));
  if (options.initialPauseMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(options.initialPauseMs));
  if (cb.setReportText) cb.setReportText(BuildSurveyReportText(in));
  if (cb.fillSummary) cb.fillSummary(BuildSummaryRows(in.executed, in.succeeded));
  if (in.sendOnCompletion) {
    const SurveyMailResult r = SendSurveyMail(in, options.mail);
    if (cb.mailResult) cb.mailResult(r);
    if (r.delivered) call(cb.mailDelivered);
    if (r.showFailure) call(cb.mailFailed);
    if (r.startAutoExitTimer) call(cb.startAutoExitTimer);
    if (cb.setStatus) cb.setStatus(kCompletionStatusText);
  }
  if (!in.autoExit) call(cb.enableButtons);
  call(cb.repaint);
}

}  // namespace vela
