// Qt implementation of the engine host.
#include "app/qt/qt_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace vela {

QtHost::QtHost(QObject* parent) : QObject(parent) {}

QtHost::~QtHost() = default;

void QtHost::ArmTimer(int id, uint32_t delayMs, std::function<void()> onFire) {
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
  }
  timer->disconnect();
  timer->stop();
  // The closure is moved out before it runs, so that it may re-arm its own id.
  auto shared = std::make_shared<std::function<void()>>(std::move(onFire));
  connect(timer.get(), &QTimer::timeout, this, [shared] {
    std::function<void()> fn = *shared;
    if (fn) fn();
  });
  timer->start(static_cast<int>(delayMs));
}

void QtHost::DisarmTimer(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

bool QtHost::IsTimerArmed(int id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

void QtHost::Post(std::function<void()> fn) {
  QPointer<QtHost> self(this);
  QMetaObject::invokeMethod(
      this, [self, fn = std::move(fn)] {
        if (self && fn) fn();
      },
      Qt::QueuedConnection);
}

}  // namespace vela
