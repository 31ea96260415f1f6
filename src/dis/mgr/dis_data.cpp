// The generic operations on Discovery data records and the shared helpers.
#include "dis/mgr/dis_data.h"

#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/mgr/dis_data_util.h"

const char* DisDataType_Name(int32_t type) {
  static const char* const kNames[DIS_DATA_TYPE_COUNT] = {
      "DIS_DATA_TYPE_ARP",  "DIS_DATA_TYPE_DHCP", "DIS_DATA_TYPE_SSDP",     "DIS_DATA_TYPE_SNMP",
      "DIS_DATA_TYPE_SMB",  "DIS_DATA_TYPE_UPNP", "DIS_DATA_TYPE_HTTP",     "DIS_DATA_TYPE_NBNS",
      "DIS_DATA_TYPE_PORTSCAN", "DIS_DATA_TYPE_FTP", "DIS_DATA_TYPE_SSH", "DIS_DATA_TYPE_TELNET",
      "DIS_DATA_TYPE_MDNS", "DIS_DATA_TYPE_WSD", "DIS_DATA_TYPE_IPV6"};
  return type >= 0 && type < DIS_DATA_TYPE_COUNT ? kNames[type] : "DIS_DATA_TYPE_<Unknown>";
}

bool TDisData_Initialize(TDisData* self, int32_t type, TDisDataCopyFunc copy, TDisDataDeleteFunc del,
                         TDisDataIsEqualFunc isEqual) {
  if (self == nullptr || copy == nullptr || del == nullptr || isEqual == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisData_Initialize", "Invalid argument.");
    return false;
  }
  self->type = type;
  self->copy = copy;
  self->del = del;
  self->isEqual = isEqual;
  return true;
}

int32_t TDisData_Type(const TDisData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisData_Type", "Invalid argument.");
    return DIS_DATA_TYPE_COUNT;
  }
  return self->type;
}

bool TDisData_IsEqual(const TDisData* a, const TDisData* b) {
  if (a == nullptr || b == nullptr) {
    if (a == nullptr && b == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisData_IsEqual", "invalid argument.");
    return false;
  }
  if (a->type != b->type || a->isEqual == nullptr) return false;
  return a->isEqual(a, b);
}

TDisData* DisData_NewCP(const TDisData* self) {
  if (self == nullptr || self->copy == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisData_NewCP", "Invalid argument.");
    return nullptr;
  }
  return self->copy(self);
}

void TDisData_Delete(TDisData* self) {
  if (self == nullptr || self->del == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisData_Delete", "Invalid argument.");
    return;
  }
  self->del(self);
}

TString* DisData_CopyString(const TString* src, const char* function) {
  TString* s = String_NewTS(src);
  if (s == nullptr) KEX_LOG(KEX_LOG_ERROR, function, "String_NewTS");
  return s;
}

void DisData_FreeString(TString** slot) {
  if (*slot != nullptr) TString_Delete(*slot);
  *slot = nullptr;
}

int32_t DisData_AppendItem(TStringList* list, const char* bytes, int32_t length, const char* function) {
  if (list == nullptr || (bytes == nullptr && length != 0) || length < 0) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return KEX_E_INVAL;
  }
  TString* s = String_NewSS(bytes, length);
  if (s == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, function, "String_NewSS");
    return KEX_E_GENERIC;
  }
  if (TStringList_Append(list, s) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, function, "TStringList_Append");
    TString_Delete(s);
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

bool DisData_CopyStringList(TStringList* dst, const TStringList* src, const char* function) {
  for (ListNode* n = TList_First(src); n != nullptr; n = TList_Next(src, n)) {
    const TString* s = TStringList_GetItem(src, n);
    // Exactly the bytes of the source, embedded zeros included.
    if (DisData_AppendItem(dst, s->data, s->length, function) != KEX_E_OK) {
      TStringList_MakeEmpty(dst);
      return false;
    }
  }
  return true;
}
