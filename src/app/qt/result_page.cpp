// The completion page. The report and the mail are made by the completion
// worker on its own thread; everything it reports is posted here.
#include "app/qt/result_page.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "app/app_messages.h"
#include "app/qt/wizard_host.h"
#include "diag/diag_log.h"
#include "report/completion_worker.h"
#include "report/survey_save.h"
#include "server/text_file_writer.h"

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

  auto_exit_timer_.setSingleShot(true);
  connect(&auto_exit_timer_, &QTimer::timeout, this, [this] { OnAutoExitTimer(); });
  connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(repeat_, &QPushButton::clicked, this, [this] { OnRepeat(); });
  connect(finish_, &QPushButton::clicked, this, [this] { OnFinish(); });
}

ResultPage::~ResultPage() { WaitForWorker(); }

void ResultPage::Start() {
  host()->SetCloseEnabled(false);
  host()->set_quit_mode(kQuitAskUnsaved);

  QPointer<ResultPage> self(this);
  auto post = [self](std::function<void(ResultPage*)> fn) {
    PostToGuiThread([self, fn = std::move(fn)] {
      if (self) fn(self);
    });
  };
  vela::CompletionCallbacks cb;
  cb.setStatus = [post](const std::string& text) {
    post([text](ResultPage* p) { p->status_->setText(QString::fromStdString(text)); });
  };
  cb.setReportText = [post](const std::string& text) { post([text](ResultPage* p) { p->report_ = text; }); };
  cb.fillSummary = [post](const std::vector<vela::SummaryRow>& rows) {
    post([rows](ResultPage* p) { p->FillSummary(rows); });
  };
  cb.mailFailed = [post] { post([](ResultPage* p) { p->host()->Message(kMsgMailFailed, QMessageBox::Warning); }); };
  cb.mailDelivered = [post] {
    post([](ResultPage* p) {
      p->delivered_ = true;
      p->host()->set_quit_mode(kQuitNow);
    });
  };
  cb.startAutoExitTimer = [post] {
    post([](ResultPage* p) { p->auto_exit_timer_.start(vela::kAutoExitTimerMs); });
  };
  cb.enableButtons = [post] { post([](ResultPage* p) { p->EnableButtons(); }); };
  cb.repaint = [post] { post([](ResultPage* p) { p->update(); }); };

  worker_ = std::make_shared<WorkerDone>();
  std::shared_ptr<WorkerDone> done = worker_;
  vela::SurveyReportInputs inputs = state().ReportInputs();
  vela::CompletionWorkerOptions options = host()->services().completion;
  // The frame owns the worker: a mail still going when the page is left ends
  // on its own time-outs, and the frame joins it before the program ends.
  host()->KeepWorker(std::jthread([inputs, cb, options, done] {
    vela::RunCompletionWorker(inputs, cb, options);
    std::lock_guard<std::mutex> guard(done->m);
    done->done = true;
    done->cv.notify_all();
  }));
}

void ResultPage::WaitForWorker() {
  if (!worker_) return;
  std::unique_lock<std::mutex> lock(worker_->m);
  worker_->cv.wait_for(lock, std::chrono::milliseconds(vela::kWorkerWaitMs), [this] { return worker_->done; });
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
  std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  std::string proposed = vela::ProposeSurveyReportPath(vela::DesktopFolder(), now);
  const auto& choose = host()->services().choose_save_path;
  if (!choose) return;
  QString chosen = choose(this, QString::fromStdString(proposed));
  if (chosen.isEmpty()) return;
  std::string written;
  errno = 0;
  const int rc = vela::SaveSurveyReport(chosen.toStdString(), report_, &written);
  if (rc == kWriteTextOk) {
    delivered_ = true;
    host()->set_quit_mode(kQuitNow);
    return;
  }
  // A folder, a file or folder without write access, a full disk: the user
  // learns which and may choose another place; nothing counts as saved.
  const int error = rc == kWriteTextShort ? ENOSPC : errno;
  QString detail = QString::fromStdString(written);
  if (error != 0) detail += "\n" + QString::fromLocal8Bit(std::strerror(error));
  Diag(DiagLevel::kWarning, "saving the report to %s failed: code %d, %s", written.c_str(), rc,
       error != 0 ? std::strerror(error) : "no reason given");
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
  if (vela::CompletionFinishAsks(delivered_, state().auto_exit) &&
      !host()->Message(kMsgUnsavedQuit, QMessageBox::Question, true)) {
    return;
  }
  WaitForWorker();
  host()->set_quit_mode(kQuitNow);
  host()->CloseNow();
}

void ResultPage::OnAutoExitTimer() {
  auto_exit_timer_.stop();
  WaitForWorker();
  host()->set_quit_mode(kQuitNow);
  host()->CloseNow();
}

}  // namespace vela
