// The device detection page (step 3): runs one detection on the chosen
// adapter, shows the devices as they are found, then has them classified and
// lets the user go on to the completion page.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <memory>

#include "app/detection_run.h"
#include "app/qt/wizard_page.h"

namespace vela {

class DetectionBar;
class DeviceListView;
class QtHost;

class DetectionPage : public WizardPageWidget {
  Q_OBJECT
 public:
  explicit DetectionPage(WizardHost* host);
  ~DetectionPage() override;
  void Start() override;

  const vela::DetectionRun* run() const { return run_.get(); }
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
  // The host outlives the run: the run disarms its timers when it ends.
  std::unique_ptr<QtHost> host_;
  std::unique_ptr<vela::DetectionRun> run_;
};

}  // namespace vela
