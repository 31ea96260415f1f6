// TDatagramPacket: a UDP datagram to a discovery port seen on the segment, over
// IPv4 or IPv6: mDNS (to 5353) or WS-Discovery (to 3702). The payload is
// borrowed from the frame for the notify call; the listener's record builders
// read it with the protocols' own readers.
#pragma once

#include "dis/proto/packet.h"

enum : uint16_t {
  KEX_MDNS_PORT = 5353,
  KEX_WSD_PORT = 3702,
};

struct TDatagramPacket : TUdpPacket {
  const uint8_t* payload;  // borrowed from the frame
  int32_t length;
};

// Fills the record (type KEX_PACKET_TYPE_MDNS or _WSD) from an IPv4 frame.
bool TDatagramPacket_Initialize(TDatagramPacket* self, int32_t type, const KexByteReader& frame, size_t ipOffset,
                                size_t udpOffset, const KexByteReader& payload);
// The same from an IPv6 frame whose fixed header starts at ipOffset.
bool TDatagramPacket_InitializeIpv6(TDatagramPacket* self, int32_t type, const KexByteReader& frame,
                                    size_t ipOffset, size_t udpOffset, const KexByteReader& payload);
