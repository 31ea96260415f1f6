// The Qt host of the Discovery engines: one-shot QTimers known by identifier,
// QSocketNotifiers on watched descriptors and closures queued to the GUI thread,
// for the survey the frame runs.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>

#include "app/survey_host.h"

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
  void WatchReadable(int id, int fd, std::function<void()> onReadable) override;
  void UnwatchReadable(int id) override;
  bool IsWatched(int id) const override;

 private:
  std::map<int, std::unique_ptr<QTimer>> timers_;
  // Notifiers are released with deleteLater: a closure may end its own watch.
  std::map<int, QSocketNotifier*> watches_;
};

}  // namespace vela
