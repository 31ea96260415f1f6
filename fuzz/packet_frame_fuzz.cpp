// Captured frames: any bytes through the packet parser (Ethernet, ARP, IPv4,
// UDP, DHCP, SSDP, browser announcements) and every field of what it decodes.
#include <cstddef>
#include <cstdint>

#include "dis/proto/packet_browser.h"
#include "dis/proto/packet_dhcp.h"
#include "dis/proto/packet_parser.h"
#include "dis/proto/packet_ssdp.h"
#include "fuzz_util.h"

namespace {

// Reads every byte of a decoded text so that the sanitizers see a bad one.
unsigned Sum(const TString* text) {
  unsigned sum = 0;
  if (text != nullptr)
    for (int32_t i = 0; i <= text->length; ++i) sum += static_cast<unsigned char>(text->data[i]);
  return sum;
}

void Touch(const TPacket* packet, void* data) {
  unsigned sum = static_cast<unsigned>(packet->type) + packet->srcMac[0] + packet->dstMac[5];
  switch (packet->type) {
    case KEX_PACKET_TYPE_DHCP: {
      auto* dhcp = static_cast<const TDhcpPacket*>(packet);
      sum += Sum(dhcp->serverName) + Sum(dhcp->bootFileName) + Sum(dhcp->hostName) + Sum(dhcp->vendorClassId);
      break;
    }
    case KEX_PACKET_TYPE_SSDP:
      sum += Sum(static_cast<const TSsdpPacket*>(packet)->httpBody);
      break;
    case KEX_PACKET_TYPE_BROWSER:
      sum += Sum(static_cast<const TBrowserAnnouncementPacket*>(packet)->hostName);
      break;
    default:
      break;
  }
  *static_cast<unsigned*>(data) += sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static TPacketParser* parser = [] {
    TPacketParser* p = PacketParser_New();
    static unsigned sink = 0;
    TPacketParser_SetNotifyCallback(p, Touch, &sink);
    return p;
  }();
  if (size > 65535) return 0;  // a capture never hands out more than a snapshot
  TPacketParser_ParsePacket(parser, data, static_cast<int32_t>(size));
  return 0;
}
