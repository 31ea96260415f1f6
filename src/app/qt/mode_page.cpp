// The mode page: each mode with what it does, and why the greyed ones are.
#include "app/qt/mode_page.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "app/mode_choice.h"
#include "app/qt/wizard_host.h"

namespace vela {

namespace {

struct Choice {
  int id;
  const char* text;
  int mode;
  const char* description;  // what the mode does, under its button
};
constexpr Choice kChoices[3] = {
    {1049, "ネットワーク診断と機器検出を実施する(&A)", kModeCheckAndDetect,
     "Velaのサービスに接続できるかを確認し（ポートチェック、経路確認、IP設定）、続けてネットワークに"
     "つながっている機器を検出します。"},
    {1050, "ネットワーク診断のみ実施する(&N)", kModeCheckOnly,
     "Velaのサービスに接続できるかだけを確認します。機器の検出は行わず、数分で終わります。"},
    {1051, "機器検出を実施する(&D)", kModeDetectOnly,
     "接続の確認は行わず、ネットワークにつながっている機器（ルーター、パソコン、プリンター、テレビなど）を"
     "検出します。"},
};

}  // namespace

ModePage::ModePage(WizardHost* host) : WizardPageWidget(host, 1, true) {
  setObjectName("c1048");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 60, 24, 24);
  layout->addWidget(new QLabel("実施する内容を選んでください。", this));
  // The three modes spread over the page's height, whatever the window's size.
  for (int i = 0; i < 3; ++i) {
    const Choice& c = kChoices[i];
    auto* button = Named(new QPushButton(QString::fromUtf8(c.text), this), c.id);
    button->setMinimumHeight(48);
    int mode = c.mode;
    connect(button, &QPushButton::clicked, this, [this, mode] { Choose(mode); });
    layout->addStretch(1);
    layout->addWidget(button);
    buttons_[i] = button;
    auto* about = new QLabel(QString::fromUtf8(c.description), this);
    about->setObjectName(QStringLiteral("modeAbout%1").arg(c.id));
    about->setWordWrap(true);
    about->setTextFormat(Qt::PlainText);
    about->setContentsMargins(12, 2, 0, 0);
    layout->addWidget(about);
    abouts_[i] = about;
  }
  layout->addStretch(1);
  // Why some modes are greyed and what the user can do about it, with the
  // warning sign, in a box of its own.
  refusalBox_ = new QFrame(this);
  refusalBox_->setFrameShape(QFrame::StyledPanel);
  auto* box = new QHBoxLayout(refusalBox_);
  auto* sign = new QLabel(refusalBox_);
  const int icon = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  sign->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(icon, icon));
  sign->setAlignment(Qt::AlignTop);
  box->addWidget(sign);
  refusal_ = new QLabel(refusalBox_);
  refusal_->setObjectName("modeRefusal");
  refusal_->setWordWrap(true);
  refusal_->setTextFormat(Qt::PlainText);
  box->addWidget(refusal_, 1);
  refusalBox_->hide();
  layout->addWidget(refusalBox_);
  auto* next = new QLabel("機器検出の時間（5・10・15分）と結果の送信は、次の画面で設定します。", this);
  next->setWordWrap(true);
  layout->addSpacing(8);
  layout->addWidget(next);
  layout->addStretch(2);
}

void ModePage::Start() {
  state().ResetForNewSurvey();
  host()->SetCloseEnabled(true);
  const auto& ask = host()->services().detectionRefusal;
  const std::string refusal = ask ? ask() : std::string();
  for (int i = 0; i < 3; ++i) {
    const bool available = SurveyModeAvailable(kChoices[i].mode, refusal);
    buttons_[i]->setEnabled(available);
    buttons_[i]->setToolTip(available ? QString() : QString::fromStdString(refusal));
    abouts_[i]->setEnabled(available);
  }
  const QString text = QString::fromStdString(ModeRefusalText(refusal));
  refusal_->setText(text);
  refusalBox_->setVisible(!text.isEmpty());
}

void ModePage::Choose(int mode) {
  state().mode = mode;
  host()->ShowPage(WizardPage::Prepare);
}

}  // namespace vela
