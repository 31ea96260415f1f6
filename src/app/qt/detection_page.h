// The device detection page (step 3): runs one detection on the chosen
// adapter, shows the devices as they are found, then has them classified and
// lets the user go on to the completion page.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "app/detection_run.h"
#include "app/qt/wizard_page.h"

namespace vela {

class DetectionBar;
class DeviceListView;

class DetectionPage : public WizardPageWidget {
  Q_OBJECT
 public:
  explicit DetectionPage(WizardHost* host);
  ~DetectionPage() override;
  void Start() override;

  // The survey's detection while it is the current stage, else null.
  const vela::DetectionRun* run() const;
  // The label over the list: "検出された機器 (N 台)".
  QString CountText() const { return count_->text(); }

 private:
  void ShowCount(size_t devices);
  void OnFinished();
  void OnNext();

  QLabel* status_;
  QLabel* remaining_;
  QLabel* count_;
  DetectionBar* bar_;
  DeviceListView* list_;
  QPushButton* next_;
};

}  // namespace vela
