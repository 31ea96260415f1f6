// What a wizard page may ask of the window that holds it: the survey state, the
// survey run whose stages the pages start, the services, moving on, closing,
// messages. The frame implements it; pages
// see only this, so they and the frame do not include each other.
#pragma once

#include <QMessageBox>
#include <QString>

#include "app/qt/wizard_services.h"
#include "app/survey_run.h"
#include "app/wizard_flow.h"

namespace vela {

class WizardHost {
 public:
  virtual SurveyState& state() = 0;
  // The survey on that state; its stages run on the GUI thread.
  virtual SurveyRun& survey() = 0;
  virtual const WizardServices& services() const = 0;
  virtual void set_quit_mode(int mode) = 0;

  // Replaces the current page by a new page of the given kind.
  virtual void ShowPage(WizardPage page) = 0;
  // Closing: asks the quit mode's question (none in quit mode 2).
  virtual void Quit() = 0;
  // Closes without asking (the pages that end the program decide that).
  virtual void CloseNow() = 0;
  // The close command: greyed while a page runs a long step.
  virtual void SetCloseEnabled(bool enabled) = 0;

  // Shows message `id` (with `detail` under it when not empty); true on Yes
  // for questions.
  virtual bool Message(int id, QMessageBox::Icon icon = QMessageBox::NoIcon, bool question = false,
                       const QString& detail = QString()) = 0;

 protected:
  ~WizardHost() = default;
};

}  // namespace vela
