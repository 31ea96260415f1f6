// The mode page: check and detection, check only, or detection only, each
// with a line on what it does. A mode that cannot run here is greyed, and the
// page says why, and what to do about it, in words under the buttons.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/qt/wizard_page.h"

namespace vela {

class ModePage : public WizardPageWidget {
  Q_OBJECT
 public:
  explicit ModePage(WizardHost* host);
  void Start() override;

 private:
  void Choose(int mode);

  QPushButton* buttons_[3] = {};
  QLabel* abouts_[3] = {};        // what each mode does, greyed with its button
  QFrame* refusalBox_ = nullptr;  // why a mode is greyed, with its remedy; hidden when none is
  QLabel* refusal_ = nullptr;
};

}  // namespace vela
