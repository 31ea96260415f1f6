// The mode page.
#include "app/qt/mode_page.h"

#include <QVBoxLayout>

#include "app/mode_choice.h"
#include "app/qt/wizard_host.h"

namespace vela {

namespace {

struct Choice {
  int id;
  const char* text;
  int mode;
};
constexpr Choice kChoices[3] = {
    {1049, "ネットワーク診断と機器検出を実施する(&A)", kModeCheckAndDetect},
    {1050, "ネットワーク診断のみ実施する(&N)", kModeCheckOnly},
    {1051, "機器検出を実施する(&D)", kModeDetectOnly},
};

}  // namespace

ModePage::ModePage(WizardHost* host) : WizardPageWidget(host, 1, true) {
  setObjectName("c1048");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 60, 24, 24);
  layout->addWidget(new QLabel("実施する内容を選んでください。", this));
  for (int i = 0; i < 3; ++i) {
    const Choice& c = kChoices[i];
    auto* button = Named(new QPushButton(QString::fromUtf8(c.text), this), c.id);
    button->setMinimumHeight(40);
    int mode = c.mode;
    connect(button, &QPushButton::clicked, this, [this, mode] { Choose(mode); });
    layout->addWidget(button);
    buttons_[i] = button;
  }
  refusal_ = new QLabel(this);
  refusal_->setObjectName("modeRefusal");
  refusal_->setWordWrap(true);
  refusal_->setTextFormat(Qt::PlainText);
  refusal_->hide();
  layout->addSpacing(8);
  layout->addWidget(refusal_);
  layout->addStretch();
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
  }
  const QString text = QString::fromStdString(ModeRefusalText(refusal));
  refusal_->setText(text);
  refusal_->setVisible(!text.isEmpty());
}

void ModePage::Choose(int mode) {
  state().mode = mode;
  host()->ShowPage(WizardPage::Prepare);
}

}  // namespace vela
