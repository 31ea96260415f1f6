// The completion page: the summary of what ran, the report, saving and mailing
// it (the survey's completion stage), and the way out (run again or finish).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/qt/wizard_page.h"
#include "app/survey_run.h"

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
  // The completion worker's end, which the page waits for at most a second
  // when it leaves.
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
  QTimer autoExitTimer_;  // timer 2500
  std::string report_;
  bool delivered_ = false;
  bool started_ = false;  // the completion stage was started by this page
};

}  // namespace vela
