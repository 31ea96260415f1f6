// The completion page: the summary of what ran, the report, saving and mailing
// it, and the way out (run again or finish).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/qt/wizard_page.h"
#include "report/survey_report.h"

namespace vela {

class ResultPage : public WizardPageWidget {
  Q_OBJECT
 public:
  explicit ResultPage(WizardHost* host);
  ~ResultPage() override;
  void Start() override;

  bool delivered() const { return delivered_; }
  const std::string& report_text() const { return report_; }

 private:
  // The worker's end, which the page waits for at most a second when it leaves.
  struct WorkerDone {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  void WaitForWorker();
  void FillSummary(const std::vector<vela::SummaryRow>& rows);
  void EnableButtons();
  void OnSave();
  void OnRepeat();
  void OnFinish();
  void OnAutoExitTimer();

  QLabel* status_;
  QTreeWidget* summary_;
  QPushButton* save_;
  QPushButton* repeat_;
  QPushButton* finish_;
  QTimer auto_exit_timer_;  // timer 2500
  std::string report_;
  bool delivered_ = false;
  std::shared_ptr<WorkerDone> worker_;
};

}  // namespace vela
