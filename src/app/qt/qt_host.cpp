// Qt implementation of the engine host.
#include "app/qt/qt_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace vela {

QtHost::QtHost(QObject* parent) : QObject(parent) {}

QtHost::~QtHost() {
  for (auto& [id, notifier] : watches_) delete notifier;
}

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

void QtHost::WatchReadable(int id, int fd, std::function<void()> onReadable) {
  UnwatchReadable(id);
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
  auto shared = std::make_shared<std::function<void()>>(std::move(onReadable));
  connect(notifier, &QSocketNotifier::activated, this, [shared] {
    std::function<void()> fn = *shared;  // a copy: the closure may end its own watch
    if (fn) fn();
  });
  watches_[id] = notifier;
}

void QtHost::UnwatchReadable(int id) {
  auto it = watches_.find(id);
  if (it == watches_.end()) return;
  it->second->setEnabled(false);
  it->second->disconnect();
  it->second->deleteLater();
  watches_.erase(it);
}

bool QtHost::IsWatched(int id) const { return watches_.count(id) != 0; }

void QtHost::Post(std::function<void()> fn) {
  QPointer<QtHost> self(this);
  QMetaObject::invokeMethod(
      this, [self, fn = std::move(fn)] {
        if (self && fn) fn();
      },
      Qt::QueuedConnection);
}

}  // namespace vela
