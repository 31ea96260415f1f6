// The millisecond clock of the Discovery library.
#include "dis/base/kex_clock.h"

#include <ctime>

uint32_t kexGetTickCountPeer() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}
