// The NetBIOS datagram / SMB / browser announcement records: a Windows or SMB
// host announcing its name, OS version and server roles on \MAILSLOT\BROWSE.
#pragma once

#include "dis/base/tstring.h"
#include "dis/proto/packet.h"

struct TNetbiosDgmServicePacket : TUdpPacket {};
struct TSmbPacket : TNetbiosDgmServicePacket {};

struct TBrowserAnnouncementPacket : TSmbPacket {
  uint8_t updateCount;
  uint32_t periodicity;  // milliseconds
  TString* hostName;     // 16-byte server name up to its first zero
  uint8_t osMajorVer;
  uint8_t osMinorVer;
  uint32_t serverType;   // bit mask
};

bool TNetbiosDgmServicePacket_Initialize(TNetbiosDgmServicePacket* self, int32_t type,
                                         const KexByteReader& frame, size_t ipOffset, size_t udpOffset);
bool TSmbPacket_Initialize(TSmbPacket* self, int32_t type, const KexByteReader& frame,
                           size_t ipOffset, size_t udpOffset);
// message: the browser message (opcode first), at least 28 bytes.
bool TBrowserAnnouncementPacket_Initialize(TBrowserAnnouncementPacket* self, const KexByteReader& frame,
                                           size_t ipOffset, size_t udpOffset,
                                           const KexByteReader& message);
void TBrowserAnnouncementPacket_Finalize(TBrowserAnnouncementPacket* self);

const TString* TBrowserAnnouncementPacket_HostName(const TBrowserAnnouncementPacket* self);
uint8_t TBrowserAnnouncementPacket_OsMajorVer(const TBrowserAnnouncementPacket* self);
uint8_t TBrowserAnnouncementPacket_OsMinorVer(const TBrowserAnnouncementPacket* self);
uint32_t TBrowserAnnouncementPacket_ServerType(const TBrowserAnnouncementPacket* self);
const TNetAddr* TBrowserAnnouncementPacket_SrcIpAddr(const TBrowserAnnouncementPacket* self);
const uint8_t* TBrowserAnnouncementPacket_SrcMacAddr(const TBrowserAnnouncementPacket* self);
