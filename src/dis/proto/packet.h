// The packet records the parser builds from captured frames: the common base
// TPacket and the IP and UDP layers the DHCP, SSDP, browser and discovery
// datagram records extend.
// Records live on the parser's stack for one notify call; accessors never copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dis/base/byte_reader.h"
#include "dis/base/net_addr.h"

enum : int32_t {
  KEX_PACKET_TYPE_ARP = 0,
  KEX_PACKET_TYPE_DHCP = 1,
  KEX_PACKET_TYPE_SSDP = 2,
  KEX_PACKET_TYPE_BROWSER = 3,
  KEX_PACKET_TYPE_MDNS = 4,  // a datagram to UDP 5353 (TDatagramPacket)
  KEX_PACKET_TYPE_WSD = 5,   // a datagram to UDP 3702 (TDatagramPacket)
  KEX_PACKET_TYPE_ICMP6 = 6, // an ICMPv6 echo or neighbour discovery message (TIcmp6Packet)
  KEX_PACKET_TYPE_COUNT = 7,
};
// "KEX_PACKET_TYPE_ARP" ... or "KEX_PACKET_TYPE_<Unknown>".
const char* KexPacketType_Name(int32_t type);

struct TPacket {
  int32_t type;       // KEX_PACKET_TYPE_...
  uint8_t srcMac[6];  // Ethernet source, frame bytes 6..11
  uint8_t dstMac[6];  // Ethernet destination, frame bytes 0..5
};

struct TIpPacket : TPacket {
  TNetAddr srcAddr;  // IPv4 header bytes 12..15 (IPv6: 8..23)
  TNetAddr dstAddr;  // IPv4 header bytes 16..19 (IPv6: 24..39)
};

struct TUdpPacket : TIpPacket {
  uint16_t srcPort;  // host order
  uint16_t dstPort;
};

// Fill the base layers from a frame. False (logged) for a null record, an
// unknown type or a frame too short for the layer.
bool TPacket_Initialize(TPacket* self, int32_t type, const KexByteReader& frame);
bool TIpPacket_Initialize(TIpPacket* self, int32_t type, const KexByteReader& frame, size_t ipOffset);
bool TUdpPacket_Initialize(TUdpPacket* self, int32_t type, const KexByteReader& frame,
                           size_t ipOffset, size_t udpOffset);

// The record's type; null logs WARN "Invalid argument." and gives KEX_PACKET_TYPE_COUNT.
int32_t TPacket_Type(const TPacket* self);

// An IPv4 TNetAddr from four bytes.
TNetAddr KexPacket_Ipv4(const uint8_t bytes[4]);
