// Test helper: replaces the library's millisecond clock with a value the test
// sets and steps (so wrap-around is reachable without sleeping).
#pragma once

#include <cstdint>

#include "dis/base/kex_clock.h"

class FakeClock {
 public:
  explicit FakeClock(uint32_t start) {
    now_ = start;
    kexSetTickSourcePeer(&Now);
  }
  ~FakeClock() { kexSetTickSourcePeer(nullptr); }
  void Set(uint32_t value) { now_ = value; }
  void Advance(uint32_t ms) { now_ += ms; }
  static uint32_t Now() { return now_; }

 private:
  static inline uint32_t now_ = 0;
};
