// TDhcpPacket: a DHCP client message (BOOTP fixed header plus the host name,
// vendor class and fingerprint options) seen on the segment.
#pragma once

#include "dis/base/tstring.h"
#include "dis/proto/packet.h"

enum : int32_t { KEX_DHCP_FIXED_HEADER_SIZE = 236 };

struct TDhcpPacket : TUdpPacket {
  int32_t op, htype, hlen, hops;
  uint32_t xid;  // host order
  uint16_t secs;
  uint16_t flags;
  TNetAddr ciaddr, yiaddr, siaddr, giaddr;
  uint8_t chaddr[6];        // first 6 bytes of the 16-byte field
  TString* serverName;      // sname up to its first zero
  TString* bootFileName;    // file up to its first zero
  TString* hostName;        // option 12, null when absent
  TString* vendorClassId;   // option 60, null when absent
  // Option 55 as decimal codes in the client's order ("1,3,6,15"), null when
  // absent: with options 57 and 60 it tells one DHCP client stack from another.
  TString* paramRequestList;
  int32_t maxMessageSize;   // option 57, 0 when absent or malformed
};

// Fills the record from the UDP payload (at least the 236-byte fixed header) and
// reads the options after the magic cookie. Without the cookie the record has no
// host name and vendor class (ERROR "Magic Cookie not found."). False (logged) on
// failure; nothing is held then.
bool TDhcpPacket_Initialize(TDhcpPacket* self, const KexByteReader& frame, size_t ipOffset,
                            size_t udpOffset, const KexByteReader& payload);
void TDhcpPacket_Finalize(TDhcpPacket* self);

const uint8_t* TDhcpPacket_ClientMacAddr(const TDhcpPacket* self);
const TString* TDhcpPacket_HostName(const TDhcpPacket* self);       // may be null
const TString* TDhcpPacket_VendorClassId(const TDhcpPacket* self);  // may be null
const TString* TDhcpPacket_ParamRequestList(const TDhcpPacket* self);  // may be null
