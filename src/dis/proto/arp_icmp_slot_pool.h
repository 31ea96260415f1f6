// A fixed pool of N equal byte buffers with in-use flags, as the ARP and ICMP
// control blocks keep for their descriptors' send and receive data.
#pragma once

#include <cstdint>
#include <cstring>

template <int N, int Size>
struct TSlotBufferPool {
  uint8_t data[N][Size];
  uint8_t inUse[N];

  // First free buffer, cleared and marked in use; null when all are taken.
  uint8_t* Alloc() {
    for (int i = 0; i < N; ++i) {
      if (!inUse[i]) {
        inUse[i] = 1;
        std::memset(data[i], 0, Size);
        return data[i];
      }
    }
    return nullptr;
  }
  // Returns a buffer of this pool; anything else is ignored (false).
  bool Free(const uint8_t* buf) {
    for (int i = 0; i < N; ++i) {
      if (buf == data[i]) {
        inUse[i] = 0;
        return true;
      }
    }
    return false;
  }
};
