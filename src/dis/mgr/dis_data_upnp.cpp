// TDisUpnpData: equal when IP, MAC, location and the element lists (same length,
// equal names and values position by position) are.
#include "dis/mgr/dis_data_upnp.h"

#include "dis/mgr/dis_data_pairs.h"

namespace {
#define UPNP_PAIR TDisUpnpElement, &TDisUpnpElement::name, &TDisUpnpElement::value

TDisData* CopyOp(const TDisData* s) { return DisUpnpData_NewCP(static_cast<const TDisUpnpData*>(s)); }
void DeleteOp(TDisData* s) { TDisUpnpData_Delete(static_cast<TDisUpnpData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisUpnpData*>(a);
  auto* y = static_cast<const TDisUpnpData*>(b);
  return DisData_IpEqual(&x->ip, &y->ip) && DisData_MacEqual(x->mac, y->mac) &&
         DisData_StringEqual(x->location, y->location) &&
         DisDataPairs_Equal<UPNP_PAIR>(&x->elements, &y->elements);
}
}  // namespace

TDisUpnpData* DisUpnpData_New(const TNetAddr* ip, const TString* location) {
  if (ip == nullptr || location == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisUpnpData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisUpnpData>("DisUpnpData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_UPNP, CopyOp, DeleteOp, IsEqualOp);
  self->ip = *ip;
  TGenericList_Initialize(&self->elements, sizeof(TDisUpnpElement));
  self->location = DisData_CopyString(location, "DisUpnpData_New");
  if (self->location == nullptr) {
    std::free(self);
    return nullptr;
  }
  return self;
}

TDisUpnpData* DisUpnpData_NewCP(const TDisUpnpData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisUpnpData_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisUpnpData* copy = DisUpnpData_New(&src->ip, src->location);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->mac, src->mac, 6);
  if (!DisDataPairs_Copy<UPNP_PAIR>(&copy->elements, &src->elements, "DisUpnpData_NewCP")) {
    TDisUpnpData_Delete(copy);
    return nullptr;
  }
  return copy;
}

void TDisUpnpData_Delete(TDisUpnpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpData_Delete", "Invalid argument.");
    return;
  }
  DisDataPairs_MakeEmpty<UPNP_PAIR>(&self->elements);
  DisData_FreeString(&self->location);
  std::free(self);
}

KEX_RESULT TDisUpnpData_SetMacAddr(TDisUpnpData* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpData_SetMacAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(self->mac, mac, 6);
  return KEX_E_OK;
}

KEX_RESULT TDisUpnpData_AddElementInfo(TDisUpnpData* self, const TString* name, const TString* value) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpData_AddElementInfo", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return DisDataPairs_Append<UPNP_PAIR>(&self->elements, name, value, "TDisUpnpData_AddElementInfo");
}

KEX_RESULT TDisUpnpData_GetAddr(const TDisUpnpData* self, TNetAddr* ip, uint8_t mac[6]) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpData_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (ip != nullptr) *ip = self->ip;
  if (mac != nullptr) std::memcpy(mac, self->mac, 6);
  return KEX_E_OK;
}

const TString* TDisUpnpData_GetLocation(const TDisUpnpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpData_GetLocation", "Invalid argument.");
    return nullptr;
  }
  return self->location;
}

int32_t TDisUpnpData_Iterate(const TDisUpnpData* self, TDisUpnpDataIterateFunc callback, void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpData_Iterate", "Invalid argument.");
    return 0;
  }
  for (ListNode* n = TList_First(&self->elements); n != nullptr; n = TList_Next(&self->elements, n)) {
    const TDisUpnpElement* e = TGenericList_Item<TDisUpnpElement>(n);
    int32_t rc = callback(&self->ip, self->mac, e->name, e->value, context);
    if (rc != 0) return rc;
  }
  return 0;
}
