// The mode page.
#include "app/qt/mode_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/qt/wizard_frame.h"

namespace vela {

bool WizardModeAvailable(int mode) { return mode >= kModeCheckAndDetect && mode <= kModeDetectOnly; }

ModePage::ModePage(WizardFrame* frame) : WizardPageWidget(frame, 1, true) {
  setObjectName("c1048");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 60, 24, 24);
  layout->addWidget(new QLabel("実施する内容を選んでください。", this));
  struct Choice {
    int id;
    const char* text;
    int mode;
  } choices[] = {
      {1049, "ネットワーク診断と機器検出を実施する(&A)", kModeCheckAndDetect},
      {1050, "ネットワーク診断のみ実施する(&N)", kModeCheckOnly},
      {1051, "機器検出を実施する(&D)", kModeDetectOnly},
  };
  for (const Choice& c : choices) {
    auto* button = Named(new QPushButton(QString::fromUtf8(c.text), this), c.id);
    button->setMinimumHeight(40);
    button->setEnabled(WizardModeAvailable(c.mode));
    int mode = c.mode;
    connect(button, &QPushButton::clicked, this, [this, mode] { Choose(mode); });
    layout->addWidget(button);
  }
  layout->addStretch();
}

void ModePage::Start() {
  state().ResetForNewSurvey();
  frame()->SetCloseEnabled(true);
}

void ModePage::Choose(int mode) {
  state().mode = mode;
  frame()->ShowPage(WizardPage::Prepare);
}

}  // namespace vela
