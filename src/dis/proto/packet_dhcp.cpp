// TDhcpPacket: the BOOTP fixed header and options 12, 55, 57 and 60 of a DHCP message.
#include "dis/proto/packet_dhcp.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "dis/base/kex_log.h"

namespace {

const uint8_t kMagicCookie[4] = {99, 130, 83, 99};
enum : uint8_t {
  kOptPad = 0,
  kOptHostName = 12,
  kOptParamRequestList = 55,
  kOptMaxMessageSize = 57,
  kOptVendorClass = 60,
  kOptEnd = 255,
};

TNetAddr ReadIpv4(KexByteReader& in) {
  uint8_t b[4] = {0, 0, 0, 0};
  in.Bytes(b, 4);
  return KexPacket_Ipv4(b);
}

// A TString of the field's bytes up to the first zero (within the field).
TString* FieldString(const KexByteReader& field) {
  size_t n = field.StrLenAt(0, field.Size());
  return String_NewSS(reinterpret_cast<const char*>(field.Data()), static_cast<int32_t>(n));
}

bool SetOptionString(TString** slot, const uint8_t* data, size_t len, const char* function) {
  TString* s = String_NewSS(reinterpret_cast<const char*>(data), static_cast<int32_t>(len));
  if (s == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, function, "Memory shortage.");
    return false;
  }
  if (*slot != nullptr) TString_Delete(*slot);  // a repeated option: the last one counts
  *slot = s;
  return true;
}

bool TDhcpPacket_InitHostNameOption(TDhcpPacket* self, const uint8_t* data, size_t len) {
  return SetOptionString(&self->hostName, data, len, "TDhcpPacket_InitHostNameOption");
}

bool TDhcpPacket_InitVendorClassId(TDhcpPacket* self, const uint8_t* data, size_t len) {
  return SetOptionString(&self->vendorClassId, data, len, "TDhcpPacket_InitVendorClassId");
}

// Option 55 as "1,3,6": one decimal code per byte, in the client's order.
bool TDhcpPacket_InitParamRequestList(TDhcpPacket* self, const uint8_t* data, size_t len) {
  char text[255 * 4 + 1];  // an option holds at most 255 codes of "255,"
  size_t used = 0;
  for (size_t i = 0; i < len; ++i) {
    if (i > 0) text[used++] = ',';
    used += static_cast<size_t>(snprintf(text + used, sizeof text - used, "%u", data[i]));
  }
  return SetOptionString(&self->paramRequestList, reinterpret_cast<const uint8_t*>(text), used,
                         "TDhcpPacket_InitParamRequestList");
}

// Reads code, length, data triples after the cookie. A list cut short ends the
// scan; an option whose data would run past the end is not taken.
bool TDhcpPacket_InitHeaderOption(TDhcpPacket* self, KexByteReader options) {
  uint8_t cookie[4];
  if (!options.Bytes(cookie, 4) || std::memcmp(cookie, kMagicCookie, 4) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDhcpPacket_InitHeaderOption", "Magic Cookie not found.");
    return true;
  }
  uint8_t code = 0, len = 0;
  while (options.U8(&code)) {
    if (code == kOptPad) continue;
    if (code == kOptEnd) break;
    const uint8_t* data = nullptr;
    if (!options.U8(&len) || !options.View(len, &data)) break;
    if (code == kOptHostName) {
      if (!TDhcpPacket_InitHostNameOption(self, data, len)) {
        KEX_LOG(KEX_LOG_ERROR, "TDhcpPacket_InitHeaderOption", "TDhcpPacket_InitHostNameOption");
        return false;
      }
    } else if (code == kOptParamRequestList) {
      if (!TDhcpPacket_InitParamRequestList(self, data, len)) {
        KEX_LOG(KEX_LOG_ERROR, "TDhcpPacket_InitHeaderOption", "TDhcpPacket_InitParamRequestList");
        return false;
      }
    } else if (code == kOptMaxMessageSize) {
      // Two bytes, at least 576 (the minimum every client must accept); anything else is noise.
      const uint32_t size = len == 2 ? (static_cast<uint32_t>(data[0]) << 8) | data[1] : 0;
      self->maxMessageSize = size >= 576 ? static_cast<int32_t>(size) : 0;
    } else if (code == kOptVendorClass) {
      if (!TDhcpPacket_InitVendorClassId(self, data, len)) {
        KEX_LOG(KEX_LOG_ERROR, "TDhcpPacket_InitHeaderOption", "TDhcpPacket_InitVendorClassId");
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool TDhcpPacket_Initialize(TDhcpPacket* self, const KexByteReader& frame, size_t ipOffset,
                            size_t udpOffset, const KexByteReader& payload) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDhcpPacket_Initialize", "Invalid argument.");
    return false;
  }
  self->serverName = self->bootFileName = self->hostName = self->vendorClassId = self->paramRequestList = nullptr;
  self->maxMessageSize = 0;
  if (!TUdpPacket_Initialize(self, KEX_PACKET_TYPE_DHCP, frame, ipOffset, udpOffset)) {
    KEX_LOG(KEX_LOG_ERROR, "TDhcpPacket_Initialize", "UDP packet initialization failed.");
    return false;
  }
  if (payload.Size() < KEX_DHCP_FIXED_HEADER_SIZE) {
    KEX_LOG(KEX_LOG_WARN, "TDhcpPacket_Initialize", "Invalid argument.");
    return false;
  }
  KexByteReader in = payload.SubAt(0, KEX_DHCP_FIXED_HEADER_SIZE);
  self->op = in.ReadU8();
  self->htype = in.ReadU8();
  self->hlen = in.ReadU8();
  self->hops = in.ReadU8();
  self->xid = in.ReadU32Be();
  self->secs = in.ReadU16Be();
  self->flags = in.ReadU16Be();
  self->ciaddr = ReadIpv4(in);
  self->yiaddr = ReadIpv4(in);
  self->siaddr = ReadIpv4(in);
  self->giaddr = ReadIpv4(in);
  KexByteReader chaddr = in.Sub(16);
  chaddr.Bytes(self->chaddr, 6);
  self->serverName = FieldString(in.Sub(64));
  self->bootFileName = FieldString(in.Sub(128));
  if (self->serverName == nullptr || self->bootFileName == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDhcpPacket_Initialize", "String_NewSS");
    TDhcpPacket_Finalize(self);
    return false;
  }
  if (!TDhcpPacket_InitHeaderOption(self, payload.From(KEX_DHCP_FIXED_HEADER_SIZE))) {
    KEX_LOG(KEX_LOG_ERROR, "TDhcpPacket_Initialize", "Failed to set options.");
    TDhcpPacket_Finalize(self);
    return false;
  }
  return true;
}

void TDhcpPacket_Finalize(TDhcpPacket* self) {
  if (self == nullptr) return;
  for (TString** s :
       {&self->serverName, &self->bootFileName, &self->hostName, &self->vendorClassId, &self->paramRequestList}) {
    if (*s != nullptr) TString_Delete(*s);
    *s = nullptr;
  }
}

const uint8_t* TDhcpPacket_ClientMacAddr(const TDhcpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDhcpPacket_ClientMacAddr", "Invalid argument.");
    return nullptr;
  }
  return self->chaddr;
}

const TString* TDhcpPacket_HostName(const TDhcpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDhcpPacket_HostName", "Invalid argument.");
    return nullptr;
  }
  return self->hostName;
}

const TString* TDhcpPacket_VendorClassId(const TDhcpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDhcpPacket_VendorClassId", "Invalid argument.");
    return nullptr;
  }
  return self->vendorClassId;
}

const TString* TDhcpPacket_ParamRequestList(const TDhcpPacket* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDhcpPacket_ParamRequestList", "Invalid argument.");
    return nullptr;
  }
  return self->paramRequestList;
}
