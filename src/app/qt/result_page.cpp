// The completion page: the Qt view of the survey's completion stage, whose
// worker makes the report and the mail; every step it reports comes here on
// the GUI thread, and the page shows the survey's outcome as it then stands.
#include "app/qt/result_page.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "app/app_messages.h"
#include "app/qt/pictures.h"
#include "app/qt/wizard_host.h"
#include "app/report_file.h"

namespace vela {

namespace {

QString Lines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& line : lines) out << QString::fromStdString(line);
  return out.join('\n');
}

QString ToneColour(SummaryTone tone) {
  switch (tone) {
    case SummaryTone::kGood: return "#1a7f37";
    case SummaryTone::kBad: return "#c62828";
    case SummaryTone::kNeutral: break;
  }
  return "palette(window-text)";
}

QLabel* Headline(QWidget* parent, int pointSize) {
  auto* label = new QLabel(parent);
  QFont f = label->font();
  f.setPointSize(pointSize);
  f.setBold(true);
  label->setFont(f);
  label->setWordWrap(true);
  return label;
}

QLabel* Body(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  // Paths and addresses can be copied from it.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

ResultPage::ResultPage(WizardHost* host) : WizardPageWidget(host, 4, true) {
  setObjectName("c1056");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 52, 16, 12);
  status_ = Named(new QLabel(this), 1030);
  QFont f = status_->font();
  f.setPointSize(12);
  status_->setFont(f);
  layout->addWidget(status_);

  // The verdict: picture, headline, a line per step.
  auto* verdict = new QGridLayout();
  verdictPicture_ = new QLabel(this);
  verdictPicture_->setObjectName("verdictPicture");
  verdictPicture_->setFixedSize(40, 40);
  verdict->addWidget(verdictPicture_, 0, 0, 2, 1, Qt::AlignTop);
  verdictHeadline_ = Headline(this, 13);
  verdictHeadline_->setObjectName("verdictHeadline");
  verdict->addWidget(verdictHeadline_, 0, 1);
  verdictLines_ = Body(this);
  verdictLines_->setObjectName("verdictLines");
  verdict->addWidget(verdictLines_, 1, 1);
  verdict->setColumnStretch(1, 1);
  layout->addLayout(verdict);

  summary_ = Named(new QTreeWidget(this), 1055);
  summary_->setRootIsDecorated(false);
  summary_->setHeaderLabels({"診断項目", "実行", "結果"});
  summary_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  summary_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  summary_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(summary_);

  // What became of the results.
  deliveryBox_ = new QGroupBox("結果の送信", this);
  deliveryBox_->setObjectName("delivery");
  auto* delivery = new QVBoxLayout(deliveryBox_);
  deliveryHeadline_ = Headline(deliveryBox_, 11);
  deliveryHeadline_->setObjectName("deliveryHeadline");
  delivery->addWidget(deliveryHeadline_);
  auto* deliveryRow = new QHBoxLayout();
  deliveryLines_ = Body(deliveryBox_);
  deliveryLines_->setObjectName("deliveryLines");
  deliveryRow->addWidget(deliveryLines_, 1);
  sendAgain_ = new QPushButton("もう一度送信(&S)", deliveryBox_);
  sendAgain_->setObjectName("sendAgain");
  sendAgain_->hide();
  deliveryRow->addWidget(sendAgain_, 0, Qt::AlignBottom);
  delivery->addLayout(deliveryRow);
  layout->addWidget(deliveryBox_);

  // The report as it was built (and sent or saved): the rest of the page.
  auto* reportTitle = new QLabel("報告書の内容", this);
  layout->addWidget(reportTitle);
  reportView_ = new QPlainTextEdit(this);
  reportView_->setObjectName("reportText");
  reportView_->setReadOnly(true);
  reportView_->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(reportView_, 1);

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
  connect(sendAgain_, &QPushButton::clicked, this, [this] { OnSendAgain(); });
  connect(repeat_, &QPushButton::clicked, this, [this] { OnRepeat(); });
  connect(finish_, &QPushButton::clicked, this, [this] { OnFinish(); });
}

// A mail still going ends on its own time-outs; the page no longer hears of it.
ResultPage::~ResultPage() {
  WaitForWorker();
  host()->survey().End(SurveyStage::kCompletion);
}

SurveyEvents ResultPage::Events() {
  SurveyEvents events;
  vela::CompletionCallbacks& cb = events.completion;
  cb.setStatus = [this](const std::string& text) { status_->setText(QString::fromStdString(text)); };
  cb.setReportText = [this](const std::string& text) {
    report_ = text;
    reportView_->setPlainText(QString::fromStdString(text));
  };
  cb.fillSummary = [this](const std::vector<vela::SummaryRow>& rows) { FillSummary(rows); };
  // The message names the reason; the page says it too, with where the
  // report was kept.
  cb.mailFailed = [this] {
    ShowOutcome();
    host()->Message(kMsgMailFailed, QMessageBox::Warning, false,
                    QString::fromStdString(host()->survey().Outcome().delivery.reasonText));
  };
  cb.mailDelivered = [this] {
    delivered_ = true;
    host()->set_quit_mode(kQuitNow);
    ShowOutcome();
  };
  cb.startAutoExitTimer = [this] { autoExitTimer_.start(vela::kAutoExitTimerMs); };
  cb.enableButtons = [this] { EnableButtons(); };
  cb.repaint = [this] { update(); };
  // Once the stage has ended the survey knows whether the mail can be tried
  // again.
  events.ended = [this](SurveyStage) {
    sendAgain_->setVisible(host()->survey().CanSendAgain() && !state().autoExit);
    sendAgain_->setEnabled(true);
    ShowOutcome();
  };
  return events;
}

void ResultPage::Start() {
  host()->SetCloseEnabled(false);
  host()->set_quit_mode(kQuitAskUnsaved);
  ShowOutcome();
  // The steps come while this page is the survey's completion: it ends the
  // stage when it goes. The run owns the worker: a mail still going when the
  // page is left ends on its own time-outs, and the run joins it before the
  // program ends.
  host()->survey().Start(SurveyStage::kCompletion, Events());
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
  // Exactly as high as its rows: no empty list under them.
  const int rowHeight = rows.empty() ? 0 : summary_->sizeHintForRow(0);
  summary_->setFixedHeight(summary_->header()->sizeHint().height() + rowHeight * static_cast<int>(rows.size()) +
                           2 * summary_->frameWidth() + 2);
  ShowOutcome();
}

void ResultPage::ShowOutcome() {
  const SurveyState& s = state();
  const SurveyOutcome& outcome = host()->survey().Outcome();

  const SummaryText verdict = SurveyVerdictText(s, outcome);
  verdictHeadline_->setText(QString::fromStdString(verdict.headline));
  verdictHeadline_->setStyleSheet("color: " + ToneColour(verdict.tone));
  verdictLines_->setText(Lines(verdict.lines));
  verdictPicture_->setVisible(verdict.tone != SummaryTone::kNeutral);
  if (verdict.tone != SummaryTone::kNeutral)
    verdictPicture_->setPixmap(VelaPicture(verdict.tone == SummaryTone::kGood ? kPictureUsable : kPictureUnusable));

  const SummaryText delivery = vela::DeliveryText(outcome.delivery, s.sendOnCompletion, outcome.completed);
  std::vector<std::string> lines = delivery.lines;
  if (!savedPath_.isEmpty()) lines.push_back("ファイルに出力しました: " + savedPath_.toStdString());
  deliveryHeadline_->setText(QString::fromStdString(delivery.headline));
  deliveryHeadline_->setStyleSheet("color: " + ToneColour(delivery.tone));
  deliveryLines_->setText(Lines(lines));
  deliveryLines_->setVisible(!lines.empty());
}

void ResultPage::EnableButtons() {
  for (QPushButton* b : {save_, repeat_, finish_}) b->setEnabled(true);
  host()->SetCloseEnabled(true);
  ShowOutcome();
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
    savedPath_ = QString::fromStdString(saved.path);
    ShowOutcome();
    return;
  }
  // The user learns where and why, and may choose another place; nothing
  // counts as saved.
  QString detail = QString::fromStdString(saved.path);
  if (!saved.reason.empty()) detail += "\n" + QString::fromLocal8Bit(saved.reason.c_str());
  host()->Message(kMsgSaveFailed, QMessageBox::Warning, false, detail);
}

// The same results once more, a new report and a new mail; the buttons wait
// for its end as they did the first time.
void ResultPage::OnSendAgain() {
  if (!host()->survey().CanSendAgain()) return;
  for (QPushButton* b : {save_, repeat_, finish_, sendAgain_}) b->setEnabled(false);
  host()->SetCloseEnabled(false);
  if (!host()->survey().SendAgain(Events())) {
    EnableButtons();
    sendAgain_->setEnabled(true);
    return;
  }
  ShowOutcome();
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

QString ResultPage::VerdictText() const { return verdictHeadline_->text() + "\n" + verdictLines_->text(); }

QString ResultPage::DeliveryText() const {
  return deliveryHeadline_->text() + (deliveryLines_->text().isEmpty() ? "" : "\n" + deliveryLines_->text());
}

}  // namespace vela
