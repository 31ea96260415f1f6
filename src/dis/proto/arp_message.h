// TARPMessage: one ARP message (operation, sender and target addresses), the
// 42-byte Ethernet frame it is sent as, and the parser for captured replies.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"

enum : int32_t { ARP_OP_REQUEST = 1, ARP_OP_REPLY = 2 };
enum : int { ARP_DATAGRAM_SIZE = 42 };

struct TARPMessage {
  int32_t operation;   // ARP_OP_REQUEST or ARP_OP_REPLY
  TNetAddr srcIp;      // sender protocol address; IPv4 to build a frame
  TNetAddr dstIp;      // target protocol address; IPv4 to build a frame
  uint8_t srcMac[6];   // sender hardware address, also the Ethernet source
  uint8_t dstMac[6];   // Ethernet destination (ff:ff:ff:ff:ff:ff for a request)
};

// Zero-filled message (operation 0), or null after logging.
TARPMessage* ARPMessage_New();
// Copy of a message, or null.
TARPMessage* ARPMessage_NewCP(const TARPMessage* src);
void TARPMessage_Delete(TARPMessage* msg);

KEX_RESULT TARPMessage_SetSrcIpAddr(TARPMessage* msg, const TNetAddr* addr);
KEX_RESULT TARPMessage_SetDstIpAddr(TARPMessage* msg, const TNetAddr* addr);
KEX_RESULT TAPRMessage_SetSrcMacAddr(TARPMessage* msg, const uint8_t* mac6);
KEX_RESULT TARPMessage_SetDstMacAddr(TARPMessage* msg, const uint8_t* mac6);
// Point *out into the message.
KEX_RESULT TARPMessage_GetSrcIpAddr(TARPMessage* msg, TNetAddr** out);
KEX_RESULT TARPMessage_GetSrcMacAddr(TARPMessage* msg, uint8_t** out);

// Fills the message from a captured Ethernet frame holding an ARP message.
// KEX_E_OK, or -1 for a frame shorter than 42 bytes (KEX_E_INVAL for nulls).
KEX_RESULT TARPMessage_ParseMessage(TARPMessage* msg, const uint8_t* frame, int length);
// Writes the 42-byte frame (no padding to the Ethernet minimum) and returns 42;
// -1 when an address is not IPv4 or the buffer is too small (KEX_E_INVAL for nulls).
int TARPMessage_MakeDatagram(const TARPMessage* msg, uint8_t* buf, int buflen);
