// TDatagramPacket: addresses and ports from the frame, the payload borrowed.
#include "dis/proto/packet_datagram.h"

#include "dis/base/kex_log.h"

namespace {

void SetPayload(TDatagramPacket* self, const KexByteReader& payload) {
  self->payload = payload.Data();
  self->length = static_cast<int32_t>(payload.Size());
}

}  // namespace

bool TDatagramPacket_Initialize(TDatagramPacket* self, int32_t type, const KexByteReader& frame, size_t ipOffset,
                                size_t udpOffset, const KexByteReader& payload) {
  if (self == nullptr || !TUdpPacket_Initialize(self, type, frame, ipOffset, udpOffset)) {
    KEX_LOG(KEX_LOG_ERROR, "TDatagramPacket_Initialize", "UDP packet initialization failed.");
    return false;
  }
  SetPayload(self, payload);
  return true;
}

bool TDatagramPacket_InitializeIpv6(TDatagramPacket* self, int32_t type, const KexByteReader& frame,
                                    size_t ipOffset, size_t udpOffset, const KexByteReader& payload) {
  if (self == nullptr || !TPacket_Initialize(self, type, frame)) {
    KEX_LOG(KEX_LOG_ERROR, "TDatagramPacket_InitializeIpv6", "TPacket initialization failed.");
    return false;
  }
  self->srcAddr = TNetAddr{};
  self->dstAddr = TNetAddr{};
  self->srcAddr.type = self->dstAddr.type = KEX_NETADDR_IPV6;
  if (!frame.BytesAt(ipOffset + 8, self->srcAddr.address, 16) ||
      !frame.BytesAt(ipOffset + 24, self->dstAddr.address, 16) || !frame.U16BeAt(udpOffset, &self->srcPort) ||
      !frame.U16BeAt(udpOffset + 2, &self->dstPort)) {
    KEX_LOG(KEX_LOG_WARN, "TDatagramPacket_InitializeIpv6", "Invalid argument.");
    return false;
  }
  SetPayload(self, payload);
  return true;
}
