// TSsdpPacket: an SSDP datagram (sent to port 1900) seen on the segment.
#pragma once

#include "dis/base/tstring.h"
#include "dis/proto/packet.h"

struct TSsdpPacket : TUdpPacket {
  TString* httpBody;  // the whole UDP payload (HTTP-style message text)
};

bool TSsdpPacket_Initialize(TSsdpPacket* self, const KexByteReader& frame, size_t ipOffset,
                            size_t udpOffset, const KexByteReader& payload);
void TSsdpPacket_Finalize(TSsdpPacket* self);

const TString* TSsdpPacket_HttpBody(const TSsdpPacket* self);
const TNetAddr* TSsdpPacket_SrcIpAddr(const TSsdpPacket* self);
const uint8_t* TSsdpPacket_SrcMacAddr(const TSsdpPacket* self);
