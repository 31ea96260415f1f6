// A plain single-threaded host: one-shot timers, watched descriptors and posted
// closures served by a poll loop on the calling thread. Used by the command-line
// tools and the tests.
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
  void WatchReadable(int id, int fd, std::function<void()> onReadable) override;
  void UnwatchReadable(int id) override;
  bool IsWatched(int id) const override;

  // Serves timers, watches and posted closures until `done` returns true (checked after
  // every dispatch and before sleeping) or `timeoutMs` have passed. Returns
  // true when `done` was satisfied. A null `done` runs until the deadline.
  // Timers due at the same instant fire in the order they were armed.
  bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);
  // Ids of the timers currently armed, earliest first.
  std::vector<int> ArmedTimers() const;

  // How long the timer and watch callbacks (the engines' steps) took, for benchmarks.
  struct StepStats {
    uint64_t steps = 0;
    uint32_t max_us = 0;
    uint32_t p99_us = 0;  // to the 10 us below 10 ms, then ">= 10000"
  };
  StepStats Steps() const;

 private:
  struct Timer {
    int id;
    uint32_t due;
    uint64_t seq;
    std::function<void()> onFire;
  };
  struct Watch {
    int id;
    int fd;
    std::function<void()> onReadable;
  };
  bool RunDueTimers(const std::function<bool()>& done);
  // Polls the wake descriptor and every watch for up to waitMs, then calls the
  // watches that are ready. False on a failure of poll itself.
  bool PollAndRunWatches(int32_t waitMs, const std::function<bool()>& done, bool* satisfied);
  void TimedCall(const std::function<void()>& fn);
  bool RunPosted(const std::function<bool()>& done);
  void Wake();

  void CountStep(uint32_t us);

  std::vector<Timer> timers_;  // kept sorted by (due, seq)
  std::vector<Watch> watches_;  // in the order they were made
  // Step durations: 10 us bins up to 10 ms, the last bin for everything longer.
  static constexpr size_t kStepBins = 1001;
  std::vector<uint64_t> step_bins_ = std::vector<uint64_t>(kStepBins, 0);
  uint64_t steps_ = 0;
  uint32_t step_max_us_ = 0;
  uint64_t next_seq_ = 0;
  mutable std::mutex posted_lock_;
  std::deque<std::function<void()>> posted_;
  int wake_fd_ = -1;
};
