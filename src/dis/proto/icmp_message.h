// TICMPMessage: one ICMP message (type, code, identifier, sequence, data), the
// datagram it is sent as, and the parser for a received IPv4 packet.
#pragma once

#include <cstdint>

#include "dis/base/buffer.h"
#include "dis/base/kex_result.h"

enum : uint8_t { ICMP_TYPE_ECHO_REPLY = 0, ICMP_TYPE_ECHO_REQUEST = 8 };
enum : int { ICMP_HEADER_SIZE = 8 };

struct TICMPMessage {
  uint8_t type;
  uint8_t code;
  uint16_t identifier;  // network order
  uint16_t sequence;    // network order
  TBuffer data;
};

TICMPMessage* ICMPMessage_New();
// Empty data buffer; false (logged) on failure.
bool TICMPMessage_Initialize(TICMPMessage* msg);
void TICMPMessage_Finalize(TICMPMessage* msg);
void TICMPMessage_Delete(TICMPMessage* msg);

// Header (with the Internet checksum over header and data) and data into buf:
// 8 + data length, or -1 when it does not fit (KEX_E_INVAL for nulls).
int TICMPMessage_MakeDatagram(const TICMPMessage* msg, uint8_t* buf, int buflen);
// From a received IPv4 packet: skips the IP header, takes the ICMP header and the
// data up to the IP total length. KEX_E_OK, or -1 for a packet too short.
KEX_RESULT TICMPMessage_ParseMessage(TICMPMessage* msg, const uint8_t* packet, int length);
// The Internet checksum (RFC 1071) of a byte range.
uint16_t ICMP_Checksum(const uint8_t* data, int length);
