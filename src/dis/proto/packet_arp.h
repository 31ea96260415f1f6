// TArpPacket: an ARP packet (IPv4 protocol addresses) seen on the segment.
#pragma once

#include "dis/proto/packet.h"

struct TArpPacket : TPacket {
  uint16_t operation;  // host order
  uint16_t hardwareType;
  uint8_t hardwareAddrLength;
  uint16_t protocolType;
  uint8_t protocolAddrLength;
  uint8_t senderMac[6];
  TNetAddr senderIp;
  uint8_t targetMac[6];
  TNetAddr targetIp;
};

// Fills the record from the 28 ARP bytes at arpOffset of the frame; false (logged)
// when they are not all there.
bool TArpPacket_Initialize(TArpPacket* self, const KexByteReader& frame, size_t arpOffset);
void TArpPacket_Finalize(TArpPacket* self);

// Sender protocol / hardware address; null for a null record (WARN).
const TNetAddr* TArpPacket_SrcIpAddr(const TArpPacket* self);
const uint8_t* TArpPacket_SrcMacAddr(const TArpPacket* self);
