// The system millisecond clock: CLOCK_MONOTONIC in milliseconds, truncated to
// 32 bits so that it wraps like the clock the library was designed around.
#pragma once

#include <cstdint>

uint32_t kexGetTickCountPeer();

// True when instant a is earlier than instant b, wrap-safe (signed difference).
inline bool kexTickBefore(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) < 0;
}
