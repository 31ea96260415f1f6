// The poll-loop host: a sorted list of one-shot timers, a list of watched
// descriptors polled with the loop's own wake-up eventfd, and a locked queue of
// posted closures; the eventfd wakes the loop when another thread posts.
#include "dis/base/poll_host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <iterator>

#include "dis/base/kex_clock.h"

TPollHost::TPollHost() { wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

TPollHost::~TPollHost() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

void TPollHost::ArmTimer(int id, uint32_t delayMs, std::function<void()> onFire) {
  DisarmTimer(id);
  Timer timer{id, kexGetTickCountPeer() + delayMs, next_seq_++, std::move(onFire)};
  // After every timer due at or before this one, so equal due times keep arming order.
  auto pos = std::find_if(timers_.begin(), timers_.end(),
                          [&](const Timer& t) { return kexTickBefore(timer.due, t.due); });
  timers_.insert(pos, std::move(timer));
}

void TPollHost::DisarmTimer(int id) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }),
                timers_.end());
}

bool TPollHost::IsTimerArmed(int id) const {
  return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

std::vector<int> TPollHost::ArmedTimers() const {
  std::vector<int> ids;
  for (const Timer& t : timers_) ids.push_back(t.id);
  return ids;
}

void TPollHost::WatchReadable(int id, int fd, std::function<void()> onReadable) {
  for (Watch& w : watches_) {
    if (w.id == id) {
      w.fd = fd;
      w.onReadable = std::move(onReadable);
      return;
    }
  }
  watches_.push_back(Watch{id, fd, std::move(onReadable)});
}

void TPollHost::UnwatchReadable(int id) {
  watches_.erase(std::remove_if(watches_.begin(), watches_.end(), [id](const Watch& w) { return w.id == id; }),
                 watches_.end());
}

bool TPollHost::IsWatched(int id) const {
  return std::any_of(watches_.begin(), watches_.end(), [id](const Watch& w) { return w.id == id; });
}

void TPollHost::Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> guard(posted_lock_);
    posted_.push_back(std::move(fn));
  }
  Wake();
}

void TPollHost::Wake() {
  if (wake_fd_ < 0) return;
  uint64_t one = 1;
  ssize_t ignored = write(wake_fd_, &one, sizeof one);
  (void)ignored;
}

// Fires every timer that was armed before this pass and is due now, one at a
// time; a callback may arm or disarm any timer, including its own id, so the
// list is re-read after each call. A timer re-armed from its callback waits for
// the next pass, so a 0 ms re-arm cannot starve posted closures or the deadline.
bool TPollHost::RunDueTimers(const std::function<bool()>& done) {
  const uint32_t now = kexGetTickCountPeer();
  const uint64_t passSeq = next_seq_;
  for (;;) {
    auto due = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
      return t.seq < passSeq && !kexTickBefore(now, t.due);
    });
    if (due == timers_.end()) return false;
    Timer timer = std::move(*due);
    timers_.erase(due);
    if (timer.onFire) TimedCall(timer.onFire);
    if (done && done()) return true;
  }
}

void TPollHost::TimedCall(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  CountStep(static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()));
}

bool TPollHost::PollAndRunWatches(int32_t waitMs, const std::function<bool()>& done, bool* satisfied) {
  *satisfied = false;
  std::vector<pollfd> fds;
  fds.reserve(watches_.size() + 1);
  fds.push_back(pollfd{wake_fd_, POLLIN, 0});
  for (const Watch& w : watches_) fds.push_back(pollfd{w.fd, POLLIN, 0});
  const int rc = poll(fds.data(), fds.size(), waitMs);
  if (rc < 0) return errno == EINTR;
  if (rc == 0) return true;
  if (fds[0].revents & POLLIN) {
    uint64_t count = 0;
    ssize_t ignored = read(wake_fd_, &count, sizeof count);
    (void)ignored;
  }
  // The watches polled, by id: a closure may add, replace or remove any watch.
  struct Ready {
    int id, fd;
    bool closed;
  };
  std::vector<Ready> ready;
  for (size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents != 0) ready.push_back(Ready{watches_[i - 1].id, fds[i].fd, (fds[i].revents & POLLNVAL) != 0});
  }
  for (const Ready& r : ready) {
    auto w = std::find_if(watches_.begin(), watches_.end(), [&](const Watch& x) { return x.id == r.id; });
    if (w == watches_.end() || w->fd != r.fd || !w->onReadable) continue;  // removed or replaced meanwhile
    std::function<void()> fn = w->onReadable;  // a copy: the closure may remove its watch
    // A descriptor closed under its watch never recovers: the watch ends, and
    // its closure is called once more to find the failure out.
    if (r.closed) UnwatchReadable(r.id);
    TimedCall(fn);
    if (done && done()) {
      *satisfied = true;
      return true;
    }
  }
  return true;
}

void TPollHost::CountStep(uint32_t us) {
  ++steps_;
  step_max_us_ = std::max(step_max_us_, us);
  ++step_bins_[std::min<size_t>(us / 10, kStepBins - 1)];
}

TPollHost::StepStats TPollHost::Steps() const {
  StepStats stats;
  stats.steps = steps_;
  stats.max_us = step_max_us_;
  const uint64_t rank = steps_ - steps_ / 100;  // the 99th percentile's rank, counted from 1
  uint64_t seen = 0;
  for (size_t bin = 0; bin < kStepBins && steps_ > 0; ++bin) {
    seen += step_bins_[bin];
    if (seen >= rank) {
      stats.p99_us = static_cast<uint32_t>(bin * 10);
      break;
    }
  }
  return stats;
}

bool TPollHost::RunPosted(const std::function<bool()>& done) {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> guard(posted_lock_);
    batch.swap(posted_);
  }
  while (!batch.empty()) {
    std::function<void()> fn = std::move(batch.front());
    batch.pop_front();
    if (fn) fn();
    if (done && done()) {
      // What was not run yet goes back ahead of anything posted meanwhile.
      std::lock_guard<std::mutex> guard(posted_lock_);
      posted_.insert(posted_.begin(), std::make_move_iterator(batch.begin()),
                     std::make_move_iterator(batch.end()));
      return true;
    }
  }
  return false;
}

bool TPollHost::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  const uint32_t deadline = kexGetTickCountPeer() + timeoutMs;
  for (;;) {
    if (done && done()) return true;
    if (RunPosted(done)) return true;
    if (RunDueTimers(done)) return true;
    uint32_t now = kexGetTickCountPeer();
    if (!kexTickBefore(now, deadline)) return false;
    int32_t wait = static_cast<int32_t>(deadline - now);
    if (!timers_.empty()) wait = std::min(wait, std::max<int32_t>(0, static_cast<int32_t>(timers_.front().due - now)));
    {
      std::lock_guard<std::mutex> guard(posted_lock_);
      if (!posted_.empty()) wait = 0;
    }
    bool satisfied = false;
    if (!PollAndRunWatches(wait, done, &satisfied)) return false;
    if (satisfied) return true;
  }
}
