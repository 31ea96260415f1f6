// The completion page: the Qt view of the survey's completion stage, whose
// worker makes the report and the mail; every step it reports comes here on
// the GUI thread.
#include "app/qt/result_page.h"

#include <QFont>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/app_messages.h"
#include "app/qt/wizard_host.h"
#include "app/report_file.h"

namespace vela {

ResultPage::ResultPage(WizardHost* host) : WizardPageWidget(host, 4, true) {
  setObjectName("c1056");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 52, 16, 12);
  status_ = Named(new QLabel(this), 1030);
  QFont f = status_->font();
  f.setPointSize(12);
  status_->setFont(f);
  layout->addWidget(status_);
  summary_ = Named(new QTreeWidget(this), 1055);
  summary_->setRootIsDecorated(false);
  summary_->setHeaderLabels({"診断項目", "実行", "結果"});
  layout->addWidget(summary_, 1);
  auto* buttons = new QHBoxLayout();
  save_ = Named(new QPushButton("ファイルに出力(&E)", this), 1024);
  repeat_ = Named(new QPushButton("もう一度(&R)", this), 1025);
  finish_ = Named(new QPushButton("終了(&N)", this), 1010);
  buttons->addWidget(save_);
  buttons->addStretch();
  buttons->addWidget(repeat_);
  buttons->addWidget(finish_);
  layout->addLayout(buttons);
  for (QPushButton* b : {save_, repeat_, finish_}) b->setEnabled(false);

  autoExitTimer_.setSingleShot(true);
  connect(&autoExitTimer_, &QTimer::timeout, this, [this] { OnAutoExitTimer(); });
  connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(repeat_, &QPushButton::clicked, this, [this] { OnRepeat(); });
  connect(finish_, &QPushButton::clicked, this, [this] { OnFinish(); });
}

// A mail still going ends on its own time-outs; the page no longer hears of it.
ResultPage::~ResultPage() {
  WaitForWorker();
  host()->survey().End(SurveyStage::kCompletion);
}

void ResultPage::Start() {
  host()->SetCloseEnabled(false);
  host()->set_quit_mode(kQuitAskUnsaved);

  // The steps come while this page is the survey's completion: it ends the
  // stage when it goes.
  SurveyEvents events;
  vela::CompletionCallbacks& cb = events.completion;
  cb.setStatus = [this](const std::string& text) { status_->setText(QString::fromStdString(text)); };
  cb.setReportText = [this](const std::string& text) { report_ = text; };
  cb.fillSummary = [this](const std::vector<vela::SummaryRow>& rows) { FillSummary(rows); };
  cb.mailFailed = [this] { host()->Message(kMsgMailFailed, QMessageBox::Warning); };
  cb.mailDelivered = [this] {
    delivered_ = true;
    host()->set_quit_mode(kQuitNow);
  };
  cb.startAutoExitTimer = [this] { autoExitTimer_.start(vela::kAutoExitTimerMs); };
  cb.enableButtons = [this] { EnableButtons(); };
  cb.repaint = [this] { update(); };
  // The run owns the worker: a mail still going when the page is left ends on
  // its own time-outs, and the run joins it before the program ends.
  host()->survey().Start(SurveyStage::kCompletion, events);
  started_ = true;
}

void ResultPage::WaitForWorker() {
  if (started_) host()->survey().WaitForCompletion(vela::kWorkerWaitMs);
}

void ResultPage::FillSummary(const std::vector<vela::SummaryRow>& rows) {
  summary_->clear();
  for (const vela::SummaryRow& r : rows) {
    auto* item = new QTreeWidgetItem(summary_);
    item->setText(0, QString::fromStdString(r.item));
    item->setText(1, QString::fromStdString(r.executed));
    item->setText(2, QString::fromStdString(r.result));
  }
  int w = summary_->viewport()->width() > 0 ? summary_->viewport()->width() : 480;
  summary_->setColumnWidth(0, w / 3);
  summary_->setColumnWidth(1, w / 3);
}

void ResultPage::EnableButtons() {
  for (QPushButton* b : {save_, repeat_, finish_}) b->setEnabled(true);
  host()->SetCloseEnabled(true);
}

void ResultPage::OnSave() {
  const auto& choose = host()->services().chooseSavePath;
  if (!choose) return;
  QString chosen = choose(this, QString::fromStdString(ProposedReportPath()));
  if (chosen.isEmpty()) return;
  const ReportSaveResult saved = SaveReportFile(chosen.toStdString(), report_);
  if (saved.saved) {
    delivered_ = true;
    host()->set_quit_mode(kQuitNow);
    return;
  }
  // The user learns where and why, and may choose another place; nothing
  // counts as saved.
  QString detail = QString::fromStdString(saved.path);
  if (!saved.reason.empty()) detail += "\n" + QString::fromLocal8Bit(saved.reason.c_str());
  host()->Message(kMsgSaveFailed, QMessageBox::Warning, false, detail);
}

void ResultPage::OnRepeat() {
  if (vela::CompletionRepeatAsks(delivered_) && !host()->Message(kMsgUnsavedRepeat, QMessageBox::Question, true)) {
    return;
  }
  WaitForWorker();
  host()->set_quit_mode(kQuitAsk);
  state().repeat = true;
  host()->ShowPage(WizardPage::Optional);
}

void ResultPage::OnFinish() {
  if (vela::CompletionFinishAsks(delivered_, state().autoExit) &&
      !host()->Message(kMsgUnsavedQuit, QMessageBox::Question, true)) {
    return;
  }
  WaitForWorker();
  host()->set_quit_mode(kQuitNow);
  host()->CloseNow();
}

void ResultPage::OnAutoExitTimer() {
  autoExitTimer_.stop();
  WaitForWorker();
  host()->set_quit_mode(kQuitNow);
  host()->CloseNow();
}

}  // namespace vela
