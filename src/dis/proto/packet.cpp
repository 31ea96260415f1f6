// The base packet records: Ethernet addresses, IPv4 addresses, UDP ports.
#include "dis/proto/packet.h"

#include <cstring>

#include "dis/base/kex_log.h"

const char* KexPacketType_Name(int32_t type) {
  static const char* const kNames[] = {"KEX_PACKET_TYPE_ARP", "KEX_PACKET_TYPE_DHCP",
                                       "KEX_PACKET_TYPE_SSDP", "KEX_PACKET_TYPE_BROWSER",
                                       "KEX_PACKET_TYPE_MDNS", "KEX_PACKET_TYPE_WSD",
                                       "KEX_PACKET_TYPE_ICMP6"};
  return type >= 0 && type < KEX_PACKET_TYPE_COUNT ? kNames[type] : "KEX_PACKET_TYPE_<Unknown>";
}

TNetAddr KexPacket_Ipv4(const uint8_t bytes[4]) {
  TNetAddr addr{};
  addr.type = KEX_NETADDR_IPV4;
  std::memcpy(addr.address, bytes, 4);
  return addr;
}

bool TPacket_Initialize(TPacket* self, int32_t type, const KexByteReader& frame) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacket_Initialize", "Invalid argument.");
    return false;
  }
  if (type < 0 || type >= KEX_PACKET_TYPE_COUNT) {
    KEX_LOG(KEX_LOG_WARN, "TPacket_Initialize", "Invalid packet type.");
    return false;
  }
  if (!frame.BytesAt(0, self->dstMac, 6) || !frame.BytesAt(6, self->srcMac, 6)) {
    KEX_LOG(KEX_LOG_WARN, "TPacket_Initialize", "Invalid argument.");
    return false;
  }
  self->type = type;
  return true;
}

bool TIpPacket_Initialize(TIpPacket* self, int32_t type, const KexByteReader& frame, size_t ipOffset) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TIpPacket_Initialize", "Invalid argument.");
    return false;
  }
  if (!TPacket_Initialize(self, type, frame)) {
    KEX_LOG(KEX_LOG_ERROR, "TIpPacket_Initialize", "TPacket initialization failed.");
    return false;
  }
  uint8_t src[4], dst[4];
  if (!frame.BytesAt(ipOffset + 12, src, 4) || !frame.BytesAt(ipOffset + 16, dst, 4)) {
    KEX_LOG(KEX_LOG_WARN, "TIpPacket_Initialize", "Invalid argument.");
    return false;
  }
  self->srcAddr = KexPacket_Ipv4(src);
  self->dstAddr = KexPacket_Ipv4(dst);
  return true;
}

bool TUdpPacket_Initialize(TUdpPacket* self, int32_t type, const KexByteReader& frame,
                           size_t ipOffset, size_t udpOffset) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TUdpPacket_Initialize", "Invalid argument.");
    return false;
  }
  if (!TIpPacket_Initialize(self, type, frame, ipOffset)) {
    KEX_LOG(KEX_LOG_ERROR, "TUdpPacket_Initialize", "IP packet initialization failed.");
    return false;
  }
  if (!frame.U16BeAt(udpOffset, &self->srcPort) || !frame.U16BeAt(udpOffset + 2, &self->dstPort)) {
    KEX_LOG(KEX_LOG_WARN, "TUdpPacket_Initialize", "Invalid argument.");
    return false;
  }
  return true;
}

int32_t TPacket_Type(const TPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacket_Type", "Invalid argument.");
    return KEX_PACKET_TYPE_COUNT;
  }
  return self->type;
}
