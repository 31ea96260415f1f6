// The wizard frame: one window that shows one page at a time, holds the
// survey state and the quit mode, and asks before it closes.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <thread>
#include <vector>

#include "app/qt/wizard_services.h"
#include "app/survey_state.h"
#include "app/wizard_flow.h"

#include "app/qt/wizard_page.h"

namespace vela {

class WizardFrame : public QDialog {
  Q_OBJECT
 public:
  explicit WizardFrame(WizardServices services, QWidget* parent = nullptr);
  ~WizardFrame() override;

  SurveyState& state() { return state_; }
  const WizardServices& services() const { return services_; }
  int quit_mode() const { return quit_mode_; }
  void set_quit_mode(int mode) { quit_mode_ = mode; }

  // Replaces the current page by a new page of the given kind.
  void ShowPage(WizardPage page);
  WizardPage current_page() const { return current_kind_; }
  WizardPageWidget* current_page_widget() const { return page_; }

  // Closing: asks the quit mode's question (none in quit mode 2).
  void Quit();
  // Closes without asking (the pages that end the program decide that).
  void CloseNow();
  // The close command: greyed while a page runs a long step.
  void SetCloseEnabled(bool enabled);
  bool close_enabled() const { return close_enabled_; }

  // Shows message `id` through the services; true on Yes for questions.
  bool Message(int id, QMessageBox::Icon icon = QMessageBox::NoIcon, bool question = false);

  // Runs `fn` on the GUI thread later; callable from any thread. It is dropped
  // when the frame is gone by then.
  void PostToGui(std::function<void()> fn);

  void ShowAbout();

  // Takes over a page's worker that may outlive its page (the completion
  // worker's mail): the frame joins it when it goes, before the program
  // shuts the libraries down.
  void KeepWorker(std::jthread worker) { workers_.push_back(std::move(worker)); }

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  WizardPageWidget* CreatePage(WizardPage page);
  void HighlightStep(int step);

  WizardServices services_;
  SurveyState state_;
  int quit_mode_ = kQuitAsk;
  bool close_enabled_ = true;
  bool closing_ = false;
  WizardPage current_kind_ = WizardPage::Closed;
  QPointer<WizardPageWidget> page_;
  QWidget* page_area_ = nullptr;
  QLabel* steps_[4] = {};
  std::vector<std::jthread> workers_;  // last member: joined first, while the rest still exists
};

// The title: display name, " Ver." and version.
QString WizardTitle();

}  // namespace vela
