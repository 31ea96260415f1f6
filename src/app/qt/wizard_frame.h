// The wizard frame: one window that shows one page at a time, holds the
// survey state, the survey run and the quit mode, and asks before it closes.
// The window can be resized; it opens at the size it had when it last closed
// (when the services name a file for it), else at its default size.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <functional>

#include "app/qt/qt_host.h"
#include "app/qt/wizard_host.h"
#include "app/qt/wizard_page.h"

namespace vela {

class WizardFrame : public QDialog, public WizardHost {
  Q_OBJECT
 public:
  // The size it opens at the first time, and the least it can be made.
  static constexpr QSize kDefaultSize{960, 640};
  static constexpr QSize kMinimumSize{720, 470};

  explicit WizardFrame(WizardServices services, QWidget* parent = nullptr);
  ~WizardFrame() override;

  SurveyState& state() override { return state_; }
  SurveyRun& survey() override { return survey_; }
  const WizardServices& services() const override { return services_; }
  int quit_mode() const { return quitMode_; }
  void set_quit_mode(int mode) override { quitMode_ = mode; }

  void ShowPage(WizardPage page) override;
  WizardPage current_page() const { return currentKind_; }
  WizardPageWidget* current_page_widget() const { return page_; }

  void Quit() override;
  void CloseNow() override;
  void SetCloseEnabled(bool enabled) override;
  bool close_enabled() const { return closeEnabled_; }

  // Through the services' message box.
  bool Message(int id, QMessageBox::Icon icon = QMessageBox::NoIcon, bool question = false,
               const QString& detail = QString()) override;

  // Runs `fn` on the GUI thread later; callable from any thread. It is dropped
  // when the frame is gone by then.
  void PostToGui(std::function<void()> fn);

  void ShowAbout();

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  WizardPageWidget* CreatePage(WizardPage page);
  void HighlightStep(int step);
  void RememberSize();

  WizardServices services_;
  SurveyState state_;
  QtHost surveyHost_;
  // The completion worker's mail may outlive its page: the run joins it when
  // the frame goes, before the program shuts the libraries down.
  SurveyRun survey_;
  int quitMode_ = kQuitAsk;
  bool closeEnabled_ = true;
  bool closing_ = false;
  WizardPage currentKind_ = WizardPage::Closed;
  QPointer<WizardPageWidget> page_;
  QWidget* pageArea_ = nullptr;
  QLabel* steps_[4] = {};
};

}  // namespace vela
