// The detection page: the Qt view of the survey's detection stage.
#include "app/qt/detection_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/app_messages.h"
#include "app/qt/detection_bar.h"
#include "app/qt/device_list_view.h"
#include "app/qt/wizard_host.h"

namespace vela {

DetectionPage::DetectionPage(WizardHost* host) : WizardPageWidget(host, 3, true) {
  setObjectName("c147");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 52, 16, 12);

  auto* top = new QHBoxLayout();
  status_ = Named(new QLabel("機器を検出中・・・", this), 1042);
  top->addWidget(status_, 1);
  remaining_ = Named(new QLabel(this), 1057);
  remaining_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  top->addWidget(remaining_);
  layout->addLayout(top);
  bar_ = Named(new DetectionBar(this), 1038);
  layout->addWidget(bar_);

  count_ = new QLabel(this);
  count_->setObjectName("deviceCount");
  ShowCount(0);
  layout->addWidget(count_);
  list_ = new DeviceListView(this);
  layout->addWidget(list_, 1);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  // Two buttons of the page's layout that this page never shows.
  for (int id : {1024, 1025}) {
    auto* hidden = Named(new QPushButton(this), id);
    hidden->hide();
  }
  next_ = Named(new QPushButton("スキップ(&S)", this), 1010);
  bottom->addWidget(next_);
  layout->addLayout(bottom);
  connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
}

// A detection still running when the page goes ends: its workers are
// cancelled and joined, the library freed.
DetectionPage::~DetectionPage() { host()->survey().End(SurveyStage::kDetection); }

const vela::DetectionRun* DetectionPage::run() const { return host()->survey().Detection(); }

void DetectionPage::Start() {
  vela::DetectionView view;
  view.status = [this](const std::string& text) { status_->setText(QString::fromStdString(text)); };
  view.remaining = [this](const std::string& text) { remaining_->setText(QString::fromStdString(text)); };
  view.rowChanged = [this](size_t row, bool added) {
    list_->SetRow(row, run()->List().Rows()[row]);
    if (added) ShowCount(run()->List().Rows().size());
  };
  view.closeEnabled = [this](bool enabled) { host()->SetCloseEnabled(enabled); };
  view.finishingStarted = [this] {
    next_->setEnabled(false);
    bar_->SetPhase(DetectionBar::Phase::kFinishing, run()->BarMaximum());
  };
  view.finished = [this] { OnFinished(); };
  view.autoAdvance = [this] {
    host()->set_quit_mode(kQuitNow);
    OnNext();
  };
  SurveyEvents events;
  events.detection = view;
  // Types wait for the device server, which is asked at the end.
  list_->SetClassificationPending(true);
  // Not started: the template texts stay; the user can only quit.
  if (!host()->survey().Start(SurveyStage::kDetection, events)) {
    list_->SetClassificationPending(false);
    return;
  }
  next_->hide();
  bar_->SetPhase(DetectionBar::Phase::kDetecting);
  bar_->Start();
}

// The list's label says how many devices it holds, as they are found.
void DetectionPage::ShowCount(size_t devices) {
  count_->setText(QString("検出された機器 (%1 台)").arg(devices));
}

void DetectionPage::OnFinished() {
  // Classified or not, the types are what they will be.
  list_->SetClassificationPending(false);
  if (const vela::DetectionRun* detection = run()) {
    const auto& rows = detection->List().Rows();
    for (size_t i = 0; i < rows.size(); ++i) list_->SetRow(i, rows[i]);
  }
  next_->setText(QString::fromUtf8(AppMessageText(kMsgNext)));
  if (!state().autoExit) {
    next_->show();
    next_->setEnabled(true);
  }
  bar_->SetPhase(DetectionBar::Phase::kFinished);
}

void DetectionPage::OnNext() {
  if (run() == nullptr || run()->Phase() != vela::DetectionPhase::kFinished) return;
  host()->ShowPage(NextPage(WizardPage::DeviceSearch, state().mode));
}

}  // namespace vela
