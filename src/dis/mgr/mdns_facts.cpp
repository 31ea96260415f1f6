// DisMdnsData_AddMessage: the records of a response sorted into the device's facts.
#include "dis/mgr/mdns_facts.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "dis/base/kex_log.h"

namespace {

const char kServiceList[] = "_services._dns-sd._udp.local";

// TXT keys that printers (IPP, LPD, PDL), cast dongles, speakers, AirPlay and
// HomeKit devices use for their model and maker.
const char* const kModelKeys[] = {"md",    "model",  "ty",  "usb_MFG", "usb_MDL", "fn",       "manufacturer",
                                  "product", "mfg",  "mdl", "vendor",  "am",      "modelname", "rpmd"};

bool LabelIs(const TDnsName* name, int32_t index, const char* text) {
  int32_t len = 0;
  const uint8_t* label = TDnsName_Label(name, index, &len);
  return label != nullptr && len == static_cast<int32_t>(std::strlen(text)) &&
         strncasecmp(reinterpret_cast<const char*>(label), text, static_cast<size_t>(len)) == 0;
}

bool LabelStartsWithUnderscore(const TDnsName* name, int32_t index) {
  int32_t len = 0;
  const uint8_t* label = TDnsName_Label(name, index, &len);
  return label != nullptr && len > 1 && label[0] == '_';
}

// "_ipp._tcp.local" and its like, starting at label `from`; its type text is the first two labels.
bool IsServiceType(const TDnsName* name, int32_t from) {
  return TDnsName_LabelCount(name) >= from + 3 && LabelStartsWithUnderscore(name, from) &&
         (LabelIs(name, from + 1, "_tcp") || LabelIs(name, from + 1, "_udp"));
}

bool TypeText(const TDnsName* name, int32_t from, char (&out)[KEX_DNS_NAME_MAX + 1], int32_t* length) {
  int32_t l0 = 0, l1 = 0;
  const uint8_t* a = TDnsName_Label(name, from, &l0);
  const uint8_t* b = TDnsName_Label(name, from + 1, &l1);
  if (a == nullptr || b == nullptr) return false;
  std::memcpy(out, a, static_cast<size_t>(l0));
  out[l0] = '.';
  std::memcpy(out + l0 + 1, b, static_cast<size_t>(l1));
  *length = l0 + 1 + l1;
  out[*length] = '\0';
  return true;
}

// An instance: a label of its own before a service type.
bool IsInstance(const TDnsName* name) { return IsServiceType(name, 1) && !LabelStartsWithUnderscore(name, 0); }

bool AddInstance(TDisMdnsData* self, const TDnsName* instance) {
  int32_t nameLength = 0, typeLength = 0;
  char type[KEX_DNS_NAME_MAX + 1];
  const uint8_t* label = TDnsName_Label(instance, 0, &nameLength);
  if (label == nullptr || !TypeText(instance, 1, type, &typeLength)) return false;
  TDisMdnsData_AddServiceType(self, type, typeLength);
  TDisMdnsData_AddInstance(self, reinterpret_cast<const char*>(label), nameLength, type, typeLength);
  return true;
}

void AddHostName(TDisMdnsData* self, const TDnsName* host) {
  char text[KEX_DNS_NAME_MAX + 1];
  if (TDnsName_Text(host, 0, text, sizeof text) && text[0] != '\0') {
    TDisMdnsData_SetHostName(self, text, static_cast<int32_t>(std::strlen(text)));
  }
}

struct TxtContext {
  TDisMdnsData* self;
};

void OnTxtString(const uint8_t* text, int32_t length, void* context) {
  auto* self = static_cast<TxtContext*>(context)->self;
  const void* eq = std::memchr(text, '=', static_cast<size_t>(length));
  if (eq == nullptr) return;
  const auto* sep = static_cast<const uint8_t*>(eq);
  const int32_t keyLength = static_cast<int32_t>(sep - text);
  if (!DisMdns_IsModelKey(reinterpret_cast<const char*>(text), keyLength)) return;
  TDisMdnsData_AddTxt(self, reinterpret_cast<const char*>(text), keyLength, reinterpret_cast<const char*>(sep + 1),
                      length - keyLength - 1);
}

int32_t Keep(const TDnsRecord* record, void* context) {
  static_cast<std::vector<TDnsRecord>*>(context)->push_back(*record);
  return 0;
}

}  // namespace

bool DisMdns_IsModelKey(const char* key, int32_t length) {
  if (key == nullptr || length <= 0) return false;
  for (const char* k : kModelKeys) {
    if (static_cast<int32_t>(std::strlen(k)) == length && strncasecmp(k, key, static_cast<size_t>(length)) == 0) {
      return true;
    }
  }
  return false;
}

KEX_RESULT DisMdnsData_AddMessage(TDisMdnsData* self, const uint8_t* message, int32_t length,
                                  TDisMdnsAskCallback ask, void* context) {
  if (self == nullptr || message == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "DisMdnsData_AddMessage", "Invalid argument.");
    return KEX_E_INVAL;
  }
  std::vector<TDnsRecord> records;
  records.reserve(16);
  bool response = false;
  const KEX_RESULT read = DnsMessage_Read(message, length, &response, Keep, &records);
  if (read != KEX_E_OK && records.empty()) return KEX_E_INVAL;
  if (!response) return KEX_E_IGNORED;
  TDnsName serviceList{};
  TDnsName_FromText(&serviceList, kServiceList);
  std::vector<const TDnsName*> pointedAt;  // instances named by a PTR
  std::vector<const TDnsName*> described;  // instances with their SRV or TXT here
  for (const TDnsRecord& r : records) {
    if (r.ttl == 0) continue;
    switch (r.type) {
      case KEX_DNS_TYPE_PTR:
        if (TDnsName_Equal(&r.owner, &serviceList)) {
          char type[KEX_DNS_NAME_MAX + 1];
          int32_t typeLength = 0;
          if (IsServiceType(&r.target, 0) && TypeText(&r.target, 0, type, &typeLength)) {
            TDisMdnsData_AddServiceType(self, type, typeLength);
            if (ask != nullptr) ask(&r.target, KEX_DNS_TYPE_PTR, context);
          }
        } else if (IsServiceType(&r.owner, 0) && IsInstance(&r.target) && TDnsName_EndsWith(&r.target, &r.owner)) {
          if (AddInstance(self, &r.target)) pointedAt.push_back(&r.target);
        }
        break;
      case KEX_DNS_TYPE_SRV:
        if (IsInstance(&r.owner) && AddInstance(self, &r.owner)) {
          described.push_back(&r.owner);
          AddHostName(self, &r.target);
        }
        break;
      case KEX_DNS_TYPE_TXT:
        if (IsInstance(&r.owner)) {
          described.push_back(&r.owner);
          TxtContext txt{self};
          DnsTxt_Iterate(r.rdata, r.rdlength, OnTxtString, &txt);
        }
        break;
      case KEX_DNS_TYPE_A:
      case KEX_DNS_TYPE_AAAA:
        // The address record of the sender itself names its host.
        if (self->hostName->length == 0 && TNetAddr_IsEqualIP(&r.addr, &self->ip) == 1) AddHostName(self, &r.owner);
        break;
      default: break;
    }
  }
  if (ask != nullptr) {
    for (const TDnsName* instance : pointedAt) {
      bool known = false;
      for (const TDnsName* d : described) known = known || TDnsName_Equal(d, instance);
      if (known) continue;
      ask(instance, KEX_DNS_TYPE_SRV, context);
      ask(instance, KEX_DNS_TYPE_TXT, context);
    }
  }
  return KEX_E_OK;
}
