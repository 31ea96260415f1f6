// The mode page: check and detection, check only, or detection only. A mode
// that cannot run here is greyed, and the page says why in words under the
// buttons.
#pragma once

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
  QLabel* refusal_ = nullptr;  // why a mode is greyed; hidden when none is
};

}  // namespace vela
