// The communication check page: runs the port and route checks, shows their
// details on two tabs and the verdict with its picture.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/communication_check.h"
#include "app/qt/wizard_page.h"

namespace vela {

class CheckPage : public WizardPageWidget {
  Q_OBJECT
 public:
  explicit CheckPage(WizardHost* host);
  ~CheckPage() override;
  void Start() override;

  bool verdict_given() const { return verdictGiven_; }

 private:
  void OnVerdict(const CheckVerdict& verdict);
  void NextFrame();
  void OnNext();

  QLabel* status_;
  QLabel* picture_;
  QLabel* ip_;
  QLabel* mask_;
  QLabel* gateway_;
  QTabWidget* tabs_;
  QPlainTextEdit* trace_;
  QTreeWidget* ports_;
  QPushButton* next_;
  QTimer animation_;
  int frameIndex_ = 0;
  bool verdictGiven_ = false;
};

}  // namespace vela
