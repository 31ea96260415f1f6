// Browser host / local master announcements carried in SMB mailslot datagrams.
#include "dis/proto/packet_browser.h"

#include "dis/base/kex_log.h"

bool TNetbiosDgmServicePacket_Initialize(TNetbiosDgmServicePacket* self, int32_t type,
                                         const KexByteReader& frame, size_t ipOffset, size_t udpOffset) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetbiosDgmServicePacket_Initialize", "Invalid argument.");
    return false;
  }
  if (!TUdpPacket_Initialize(self, type, frame, ipOffset, udpOffset)) {
    KEX_LOG(KEX_LOG_ERROR, "TNetbiosDgmServicePacket_Initialize", "UDP packet initialization failed.");
    return false;
  }
  return true;
}

bool TSmbPacket_Initialize(TSmbPacket* self, int32_t type, const KexByteReader& frame,
                           size_t ipOffset, size_t udpOffset) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSmbPacket_Initialize", "Invalid argument.");
    return false;
  }
  if (!TNetbiosDgmServicePacket_Initialize(self, type, frame, ipOffset, udpOffset)) {
    KEX_LOG(KEX_LOG_ERROR, "TSmbPacket_Initialize", "NetbiosDgmServicePacket initialization failed.");
    return false;
  }
  return true;
}

bool TBrowserAnnouncementPacket_Initialize(TBrowserAnnouncementPacket* self, const KexByteReader& frame,
                                           size_t ipOffset, size_t udpOffset,
                                           const KexByteReader& message) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TBrowserAnnouncementPacket_Initialize", "Invalid argument.");
    return false;
  }
  self->hostName = nullptr;
  if (!TSmbPacket_Initialize(self, KEX_PACKET_TYPE_BROWSER, frame, ipOffset, udpOffset)) {
    KEX_LOG(KEX_LOG_ERROR, "TBrowserAnnouncementPacket_Initialize", "TSmbPacket_Initialize failed.");
    return false;
  }
  KexByteReader in = message.SubAt(0, 28);
  in.Skip(1);  // opcode
  self->updateCount = in.ReadU8();
  self->periodicity = in.ReadU32Le();
  KexByteReader name = in.Sub(16);
  self->osMajorVer = in.ReadU8();
  self->osMinorVer = in.ReadU8();
  self->serverType = in.ReadU32Le();
  if (!in.Ok()) {
    KEX_LOG(KEX_LOG_WARN, "TBrowserAnnouncementPacket_Initialize", "Invalid argument.");
    return false;
  }
  self->hostName = String_NewSS(reinterpret_cast<const char*>(name.Data()),
                                static_cast<int32_t>(name.StrLenAt(0, 16)));
  if (self->hostName == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TBrowserAnnouncementPacket_Initialize", "String_NewSS");
    return false;
  }
  return true;
}

void TBrowserAnnouncementPacket_Finalize(TBrowserAnnouncementPacket* self) {
  if (self == nullptr || self->hostName == nullptr) return;
  TString_Delete(self->hostName);
  self->hostName = nullptr;
}

#define KEX_BROWSER_GETTER(ret, name, expr, fallback)                    \
  ret TBrowserAnnouncementPacket_##name(const TBrowserAnnouncementPacket* self) { \
    if (self == nullptr) {                                               \
      KEX_LOG(KEX_LOG_WARN, "TBrowserAnnouncementPacket_" #name, "Invalid argument."); \
      return fallback;                                                   \
    }                                                                    \
    return expr;                                                         \
  }

KEX_BROWSER_GETTER(const TString*, HostName, self->hostName, nullptr)
KEX_BROWSER_GETTER(uint8_t, OsMajorVer, self->osMajorVer, 0)
KEX_BROWSER_GETTER(uint8_t, OsMinorVer, self->osMinorVer, 0)
KEX_BROWSER_GETTER(uint32_t, ServerType, self->serverType, 0)
KEX_BROWSER_GETTER(const TNetAddr*, SrcIpAddr, &self->srcAddr, nullptr)
KEX_BROWSER_GETTER(const uint8_t*, SrcMacAddr, self->srcMac, nullptr)
