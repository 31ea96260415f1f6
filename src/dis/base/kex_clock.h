// The system millisecond clock: CLOCK_MONOTONIC in milliseconds, truncated to
// 32 bits so that it wraps like the clock the library was designed around.
#pragma once

#include <cstdint>

uint32_t kexGetTickCountPeer();

// Test seam: while a source is set, kexGetTickCountPeer returns its value instead
// of the system clock (so tests can step time and cross the 32-bit wrap without
// sleeping). Null restores the system clock.
void kexSetTickSourcePeer(uint32_t (*source)());

// True when instant a is earlier than instant b, wrap-safe (signed difference).
inline bool kexTickBefore(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) < 0;
}
