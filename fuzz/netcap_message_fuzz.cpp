// Messages from the capture helper's parent: any bytes (after the 6-byte MAC of
// the interface) through the helper's message decoder and frame check, as the
// helper takes them, for an interface at 192.168.77.10/24. A frame that passes
// must be one the survey sends: a 42-byte ARP request or a 54-byte SYN (either
// padded to 60), from the interface's MAC and address.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "netcap/netcap_policy.h"
#include "netcap/netcap_proto.h"

using namespace vela;

namespace {

const uint8_t kOwnIp[4] = {192, 168, 77, 10};

void CheckPassed(const uint8_t* frame, size_t length, const NetcapInterfaceFacts& own) {
  if (NetcapCheckFrame(frame, length, &own) != NETCAP_FRAME_OK) return;
  bool arp = frame[12] == 0x08 && frame[13] == 0x06;
  bool ipv4 = frame[12] == 0x08 && frame[13] == 0x00;
  size_t size = arp ? NETCAP_ARP_SIZE : NETCAP_SYN_SIZE;
  bool sized = length >= size && length <= NETCAP_PADDED_SIZE;
  if (!(arp || ipv4) || !sized || std::memcmp(frame + 6, own.mac, 6) != 0) __builtin_trap();
  if (std::memcmp(frame + (arp ? 28 : 26), kOwnIp, 4) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  NetcapInterfaceFacts own;
  std::memcpy(own.mac, data, 6);
  own.ipv4[0] = {0xC0A84D0A, 24};
  own.ipv4Count = 1;
  const uint8_t* message = data + 6;
  size_t length = size - 6;
  NetcapMessage m;
  if (NetcapDecode(message, length, &m) && m.type == NETCAP_MSG_SEND) {
    CheckPassed(m.frame, m.frameLength, own);
  }
  CheckPassed(message, length, own);
  return 0;
}
