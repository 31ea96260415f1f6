// The Qt host of the Discovery engines: one-shot QTimers known by identifier
// and closures queued to the GUI thread, for the detection page.
#pragma once

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

#include "dis/base/host_drive.h"

namespace vela {

class QtHost : public QObject, public TDisHost {
  Q_OBJECT
 public:
  explicit QtHost(QObject* parent = nullptr);
  ~QtHost() override;

  void ArmTimer(int id, uint32_t delayMs, std::function<void()> onFire) override;
  void DisarmTimer(int id) override;
  bool IsTimerArmed(int id) const override;
  void Post(std::function<void()> fn) override;

 private:
  std::map<int, std::unique_ptr<QTimer>> timers_;
};

}  // namespace vela
