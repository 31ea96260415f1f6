// The millisecond clock of the Discovery library, with a test seam that replaces
// the system clock while set.
#include "dis/base/kex_clock.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<uint32_t (*)()> g_source{nullptr};
}

uint32_t kexGetTickCountPeer() {
  if (uint32_t (*source)() = g_source.load(std::memory_order_acquire)) return source();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void kexSetTickSourcePeer(uint32_t (*source)()) { g_source.store(source, std::memory_order_release); }
