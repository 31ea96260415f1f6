// The mode page: check and detection, check only, or detection only.
#pragma once

#include <QPushButton>

#include "app/qt/wizard_page.h"

namespace vela {

class ModePage : public WizardPageWidget {
  Q_OBJECT
 public:
  explicit ModePage(WizardFrame* frame);
  void Start() override;

 private:
  void Choose(int mode);
};

// Whether the wizard can run a mode: device detection is not part of this
// build yet, so only the check-only mode is offered.
bool WizardModeAvailable(int mode);

}  // namespace vela
