// The base of every wizard page: the host it belongs to, its step, the logo.
#pragma once

#include <QWidget>

#include <functional>

#include "app/survey_state.h"

namespace vela {

class WizardHost;

class WizardPageWidget : public QWidget {
  Q_OBJECT
 public:
  WizardPageWidget(WizardHost* host, int step, bool shows_logo);
  int step() const { return step_; }
  // Called once the page is current and shown.
  virtual void Start() {}

 protected:
  WizardHost* host() const { return host_; }
  SurveyState& state() const;
  void paintEvent(QPaintEvent* event) override;

 private:
  WizardHost* host_;
  int step_;
  bool showsLogo_;
};

// Gives a control the object name "c" + its number, so tests find it.
template <typename W>
W* Named(W* widget, int number) {
  widget->setObjectName(QStringLiteral("c%1").arg(number));
  return widget;
}

// Runs `fn` on the GUI thread later; callable from any thread. Callers capture
// a QPointer to their page and check it inside `fn`: pages do not wait for
// their workers, so a worker may report after its page is gone.
void PostToGuiThread(std::function<void()> fn);

}  // namespace vela
