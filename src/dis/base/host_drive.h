// The host interface that drives the Discovery engines: one-shot timers known by
// an identifier, descriptors watched for readability, and closures posted to the
// thread that owns the engines. Implemented by the plain poll loop (poll_host.h)
// and by the wizard's Qt host.
#pragma once

#include <cstdint>
#include <functional>

class TDisHost {
 public:
  virtual ~TDisHost() = default;

  // Arms the one-shot timer `id` to call `onFire` after `delayMs` on the owning
  // thread. Arming an id that is already armed replaces its delay and closure.
  virtual void ArmTimer(int id, uint32_t delayMs, std::function<void()> onFire) = 0;
  // Disarms timer `id`; nothing happens when it is not armed.
  virtual void DisarmTimer(int id) = 0;
  // True while timer `id` is armed and has not fired yet.
  virtual bool IsTimerArmed(int id) const = 0;
  // Queues `fn` to run on the owning thread; callable from any thread.
  virtual void Post(std::function<void()> fn) = 0;

  // Calls `onReadable` on the owning thread each time descriptor `fd` polls
  // readable (or reports an error or hang-up), for as long as watch `id` stands:
  // level-triggered, so a reader that leaves data behind is called again. Watching
  // an id again replaces its descriptor and closure. The descriptor must stay
  // open until the watch is removed. Watch ids are apart from timer ids.
  virtual void WatchReadable(int id, int fd, std::function<void()> onReadable) = 0;
  // Removes watch `id` (also from inside its own closure); nothing happens when
  // there is none.
  virtual void UnwatchReadable(int id) = 0;
  // True while watch `id` stands.
  virtual bool IsWatched(int id) const = 0;
};
