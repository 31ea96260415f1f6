// TArpPacket: the ARP fields of a captured frame.
#include "dis/proto/packet_arp.h"

#include "dis/base/kex_log.h"

bool TArpPacket_Initialize(TArpPacket* self, const KexByteReader& frame, size_t arpOffset) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TArpPacket_Initialize", "Invalid argument.");
    return false;
  }
  if (!TPacket_Initialize(self, KEX_PACKET_TYPE_ARP, frame)) {
    KEX_LOG(KEX_LOG_ERROR, "TArpPacket_Initialize", "Packet initialization failed.");
    return false;
  }
  KexByteReader arp = frame.SubAt(arpOffset, 28);
  uint8_t spa[4], tpa[4];
  arp.U16Be(&self->hardwareType);
  arp.U16Be(&self->protocolType);
  arp.U8(&self->hardwareAddrLength);
  arp.U8(&self->protocolAddrLength);
  arp.U16Be(&self->operation);
  arp.Bytes(self->senderMac, 6);
  arp.Bytes(spa, 4);
  arp.Bytes(self->targetMac, 6);
  arp.Bytes(tpa, 4);
  if (!arp.Ok()) {
    KEX_LOG(KEX_LOG_WARN, "TArpPacket_Initialize", "Invalid argument.");
    return false;
  }
  self->senderIp = KexPacket_Ipv4(spa);
  self->targetIp = KexPacket_Ipv4(tpa);
  return true;
}

void TArpPacket_Finalize(TArpPacket*) {}

const TNetAddr* TArpPacket_SrcIpAddr(const TArpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TArpPacket_SrcIpAddr", "Invalid argument.");
    return nullptr;
  }
  return &self->senderIp;
}

const uint8_t* TArpPacket_SrcMacAddr(const TArpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TArpPacket_SrcMacAddr", "Invalid argument.");
    return nullptr;
  }
  return self->senderMac;
}
