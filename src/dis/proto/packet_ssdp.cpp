// TSsdpPacket: the message text of an SSDP datagram and where it came from.
#include "dis/proto/packet_ssdp.h"

#include "dis/base/kex_log.h"

bool TSsdpPacket_Initialize(TSsdpPacket* self, const KexByteReader& frame, size_t ipOffset,
                            size_t udpOffset, const KexByteReader& payload) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSsdpPacket_Initialize", "Invalid argument.");
    return false;
  }
  self->httpBody = nullptr;
  if (!TUdpPacket_Initialize(self, KEX_PACKET_TYPE_SSDP, frame, ipOffset, udpOffset)) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpPacket_Initialize", "UDP packet initialization failed.");
    return false;
  }
  self->httpBody = String_NewSS(reinterpret_cast<const char*>(payload.Data()),
                                static_cast<int32_t>(payload.Size()));
  if (self->httpBody == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpPacket_Initialize", "String_NewSS");
    return false;
  }
  return true;
}

void TSsdpPacket_Finalize(TSsdpPacket* self) {
  if (self == nullptr || self->httpBody == nullptr) return;
  TString_Delete(self->httpBody);
  self->httpBody = nullptr;
}

const TString* TSsdpPacket_HttpBody(const TSsdpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSsdpPacket_HttpBody", "Invalid argument.");
    return nullptr;
  }
  return self->httpBody;
}

const TNetAddr* TSsdpPacket_SrcIpAddr(const TSsdpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSsdpPacket_SrcIpAddr", "Invalid argument.");
    return nullptr;
  }
  return &self->srcAddr;
}

const uint8_t* TSsdpPacket_SrcMacAddr(const TSsdpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSsdpPacket_SrcMacAddr", "Invalid argument.");
    return nullptr;
  }
  return self->srcMac;
}
