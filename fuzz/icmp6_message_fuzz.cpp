// ICMPv6 frames: the echo and neighbour discovery reader on any frame, and the
// neighbour it reveals.
#include <cstddef>
#include <cstdint>

#include "dis/proto/icmp6_message.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > 65536) return 0;
  TIcmp6Message message{};
  if (Icmp6Message_ReadFrame(data, static_cast<int32_t>(size), &message) != KEX_E_OK) return 0;
  uint8_t mac[6];
  TNetAddr addr{};
  // A revealed neighbour always has a unicast IPv6 address and an individual MAC.
  if (Icmp6Message_Neighbor(&message, mac, &addr) && (!KexIpv6_IsNeighborUnicast(&addr) || (mac[0] & 1) != 0)) {
    __builtin_trap();
  }
  return 0;
}
