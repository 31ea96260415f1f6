// A plain single-threaded host: one-shot timers and posted closures served by a
// poll loop on the calling thread. Used by the command-line tools and the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "dis/base/host_drive.h"

class TPollHost : public TDisHost {
 public:
  TPollHost();
  ~TPollHost() override;
  TPollHost(const TPollHost&) = delete;
  TPollHost& operator=(const TPollHost&) = delete;

  void ArmTimer(int id, uint32_t delayMs, std::function<void()> onFire) override;
  void DisarmTimer(int id) override;
  bool IsTimerArmed(int id) const override;
  void Post(std::function<void()> fn) override;

  // Serves timers and posted closures until `done` returns true (checked after
  // every dispatch and before sleeping) or `timeoutMs` have passed. Returns
  // true when `done` was satisfied. A null `done` runs until the deadline.
  // Timers due at the same instant fire in the order they were armed.
  bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);
  // Ids of the timers currently armed, earliest first.
  std::vector<int> ArmedTimers() const;

 private:
  struct Timer {
    int id;
    uint32_t due;
    uint64_t seq;
    std::function<void()> onFire;
  };
  bool RunDueTimers(const std::function<bool()>& done);
  bool RunPosted(const std::function<bool()>& done);
  void Wake();

  std::vector<Timer> timers_;  // kept sorted by (due, seq)
  uint64_t next_seq_ = 0;
  mutable std::mutex posted_lock_;
  std::deque<std::function<void()>> posted_;
  int wake_fd_ = -1;
};
