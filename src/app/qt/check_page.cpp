// The communication check page. Both checks run on workers (CommunicationCheck);
// their reports are posted here. The animation runs until the verdict.
#include "app/qt/check_page.h"

#include <QBrush>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/app_messages.h"
#include "app/qt/pictures.h"
#include "app/qt/wizard_host.h"

namespace vela {

CheckPage::CheckPage(WizardHost* host) : WizardPageWidget(host, 2, true) {
  setObjectName("c146");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 52, 16, 12);

  auto* top = new QHBoxLayout();
  picture_ = Named(new QLabel(this), 1043);
  picture_->setFixedSize(40, 40);
  top->addWidget(picture_);
  status_ = Named(new QLabel("通信の確認を行っています...", this), 1030);
  QFont big = status_->font();
  big.setPointSize(15);
  status_->setFont(big);
  top->addWidget(status_, 1);
  layout->addLayout(top);

  auto* grid = new QGridLayout();
  // One caption per row, so that each value sits on its caption's line.
  const char* captions[] = {"IPアドレス", "サブネットマスク", "デフォルトゲートウェイ"};
  for (int row = 0; row < 3; ++row) grid->addWidget(new QLabel(QString::fromUtf8(captions[row]), this), row, 0);
  ip_ = Named(new QLabel(this), 1032);
  mask_ = Named(new QLabel(this), 1031);
  gateway_ = Named(new QLabel(this), 1033);
  grid->addWidget(ip_, 0, 1);
  grid->addWidget(mask_, 1, 1);
  grid->addWidget(gateway_, 2, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  layout->addWidget(new QLabel("通信確認の詳細", this));
  tabs_ = Named(new QTabWidget(this), 1052);
  trace_ = Named(new QPlainTextEdit(), 1055);
  trace_->setReadOnly(true);
  trace_->setStyleSheet("QPlainTextEdit { color: rgb(40,40,40); background: white; }");
  ports_ = Named(new QTreeWidget(), 1023);
  ports_->setRootIsDecorated(false);
  ports_->setHeaderLabels({"プロトコル", "ポート番号", "結果"});
  tabs_->addTab(trace_, QString::fromUtf8(AppMessageText(kMsgTabRoute)));
  tabs_->addTab(ports_, QString::fromUtf8(AppMessageText(kMsgTabPorts)));
  layout->addWidget(tabs_, 1);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  next_ = Named(new QPushButton("次へ(&N)", this), 1010);
  bottom->addWidget(next_);
  layout->addLayout(bottom);

  connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
  connect(&animation_, &QTimer::timeout, this, [this] { NextFrame(); });
}

// A check still running when the page goes is cancelled; no verdict follows.
CheckPage::~CheckPage() { host()->survey().End(SurveyStage::kCheck); }

void CheckPage::Start() {
  SurveyState& s = state();
  next_->setEnabled(false);
  ip_->setText(":" + QString::fromStdString(s.selectedAdapter.ipAddress));
  mask_->setText(":" + QString::fromStdString(s.selectedAdapter.subnetMask));
  gateway_->setText(":" + QString::fromStdString(s.selectedAdapter.defaultGateway));
  for (const PortCheckEntry& e : s.portList) {
    auto* item = new QTreeWidgetItem(ports_);
    item->setText(0, QString::fromStdString(e.protocol));
    item->setText(1, QString::number(e.port));
  }
  int w = ports_->viewport()->width() > 0 ? ports_->viewport()->width() : 480;
  ports_->setColumnWidth(0, w / 3);
  ports_->setColumnWidth(1, w / 3);
  picture_->setPixmap(VelaPicture(kPictureAnimFirst));
  animation_.start(100);
  host()->SetCloseEnabled(false);

  QPointer<CheckPage> self(this);
  SurveyEvents events;
  events.routeOutput = [self](const std::string& text) {
    PostToGuiThread([self, text] {
      if (self) self->trace_->setPlainText(QString::fromStdString(text));
    });
  };
  events.checked = [this](const CheckVerdict& verdict) { OnVerdict(verdict); };
  host()->survey().Start(SurveyStage::kCheck, events);
}

void CheckPage::NextFrame() {
  frameIndex_ = (frameIndex_ + 1) % (kPictureAnimLast - kPictureAnimFirst + 1);
  picture_->setPixmap(VelaPicture(kPictureAnimFirst + frameIndex_));
}

void CheckPage::OnVerdict(const CheckVerdict& verdict) {
  if (verdictGiven_) return;
  verdictGiven_ = true;
  animation_.stop();
  QTreeWidgetItem* firstFailed = nullptr;
  for (int i = 0; i < ports_->topLevelItemCount() && i < static_cast<int>(verdict.reachable.size()); ++i) {
    QTreeWidgetItem* item = ports_->topLevelItem(i);
    item->setText(2, verdict.reachable[i] ? "通信可" : "通信不可");
    if (verdict.reachable[i]) continue;
    for (int c = 0; c < 3; ++c) item->setForeground(c, QBrush(QColor(198, 40, 40)));
    if (firstFailed == nullptr) firstFailed = item;
  }
  // Only the ports decide the verdict: a failed check opens on them, the
  // first port that failed in view and selected.
  if (!verdict.usable) {
    tabs_->setCurrentWidget(ports_);
    if (firstFailed != nullptr) {
      ports_->setCurrentItem(firstFailed);
      ports_->scrollToItem(firstFailed);
    }
  }
  status_->setText(QString::fromUtf8(AppMessageText(verdict.message)));
  picture_->setPixmap(VelaPicture(verdict.usable ? kPictureUsable : kPictureUnusable));
  if (!state().autoExit) {
    next_->setEnabled(true);
    host()->SetCloseEnabled(true);
  } else {
    QTimer::singleShot(1000, this, [this] { OnNext(); });
  }
  update();
}

void CheckPage::OnNext() {
  host()->SetCloseEnabled(true);
  host()->ShowPage(NextPage(WizardPage::Check, state().mode));
}

}  // namespace vela
