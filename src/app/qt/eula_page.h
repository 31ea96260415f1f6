// The terms-of-use page: loads the settings and the adapters, shows the terms,
// and leads on to the mode page when the user agrees.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include <thread>

#include "app/qt/wizard_page.h"

namespace vela {

class EulaPage : public WizardPageWidget {
  Q_OBJECT
 public:
  explicit EulaPage(WizardHost* host);
  void Start() override;

 private:
  struct Loaded {
    bool settingsOk = false;
    vela::SurveySettings settings;
    AdapterList adapters;
    std::string eula;
  };
  void OnLoaded(const Loaded& loaded);

  QPlainTextEdit* text_;
  QPushButton* agree_;
  QPushButton* disagree_;
  // Loads in the background; the page owns it and joins it when it goes.
  std::jthread worker_;
};

}  // namespace vela
