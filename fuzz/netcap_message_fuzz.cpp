// Messages from the capture helper's parent: any bytes (after the 6-byte MAC of
// the interface) through the helper's message decoder and frame check, as the
// helper takes them. A frame that passes must be one the survey sends: ARP or
// IPv4 within their sizes, from the interface's MAC.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "netcap/netcap_policy.h"
#include "netcap/netcap_proto.h"

namespace {

void CheckPassed(const uint8_t* frame, size_t length, const uint8_t* mac) {
  if (NetcapCheckFrame(frame, length, mac) != NETCAP_FRAME_OK) return;
  bool arp = frame[12] == 0x08 && frame[13] == 0x06;
  bool ipv4 = frame[12] == 0x08 && frame[13] == 0x00;
  bool sized = arp ? length >= NETCAP_ARP_MIN && length <= NETCAP_ARP_MAX
                   : length >= NETCAP_SYN_MIN && length <= NETCAP_SYN_MAX;
  if (!(arp || ipv4) || !sized || std::memcmp(frame + 6, mac, 6) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint8_t* mac = data;
  const uint8_t* message = data + 6;
  size_t length = size - 6;
  NetcapMessage m;
  if (NetcapDecode(message, length, &m) && m.type == NETCAP_MSG_SEND) {
    CheckPassed(m.frame, m.frameLength, mac);
  }
  CheckPassed(message, length, mac);
  return 0;
}
