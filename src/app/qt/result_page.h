// The completion page: the verdict in words, the summary of what ran, what
// became of the results (sent to whom and when, or why not, where the report
// was kept, and sending again), the report itself, saving it, and the way out
// (run again or finish).
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/completion_summary.h"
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
  // What the page says: the verdict's and the delivery's headline and lines.
  QString VerdictText() const;
  QString DeliveryText() const;

 private:
  // The completion stage's events, for its first run and for sending again.
  SurveyEvents Events();
  // The completion worker's end, which the page waits for at most a second
  // when it leaves.
  void WaitForWorker();
  void FillSummary(const std::vector<vela::SummaryRow>& rows);
  // The verdict, the delivery and the report as the survey stands now.
  void ShowOutcome();
  void EnableButtons();
  void OnSave();
  void OnSendAgain();
  void OnRepeat();
  void OnFinish();
  void OnAutoExitTimer();

  QLabel* status_;
  QLabel* verdictPicture_;
  QLabel* verdictHeadline_;
  QLabel* verdictLines_;
  QTreeWidget* summary_;
  QGroupBox* deliveryBox_;
  QLabel* deliveryHeadline_;
  QLabel* deliveryLines_;
  QPushButton* sendAgain_;
  QPlainTextEdit* reportView_;
  QPushButton* save_;
  QPushButton* repeat_;
  QPushButton* finish_;
  QTimer autoExitTimer_;  // timer 2500
  std::string report_;
  QString savedPath_;     // where "ファイルに出力" last wrote the report
  bool delivered_ = false;
  bool started_ = false;  // the completion stage was started by this page
};

}  // namespace vela
