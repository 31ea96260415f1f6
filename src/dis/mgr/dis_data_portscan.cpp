// TDisPortScanData: equal when IP and MAC are (the port states are not compared).
#include "dis/mgr/dis_data_portscan.h"

#include "dis/mgr/dis_data_util.h"

namespace {
TDisData* CopyOp(const TDisData* s) { return DisPortScanData_NewCP(static_cast<const TDisPortScanData*>(s)); }
void DeleteOp(TDisData* s) { TDisPortScanData_Delete(static_cast<TDisPortScanData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisPortScanData*>(a);
  auto* y = static_cast<const TDisPortScanData*>(b);
  return DisData_IpEqual(&x->ip, &y->ip) && DisData_MacEqual(x->mac, y->mac);
}
}  // namespace

TDisPortScanData* DisPortScanData_New(const TNetAddr* ip) {
  if (ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisPortScanData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisPortScanData>("DisPortScanData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_PORTSCAN, CopyOp, DeleteOp, IsEqualOp);
  self->ip = *ip;
  TGenericList_Initialize(&self->states, sizeof(TDisPortState));
  return self;
}

TDisPortScanData* DisPortScanData_NewCP(const TDisPortScanData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisPortScanData_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisPortScanData* copy = DisPortScanData_New(&src->ip);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->mac, src->mac, 6);
  for (ListNode* n = TList_First(&src->states); n != nullptr; n = TList_Next(&src->states, n)) {
    if (TDisPortScanData_AddScanState(copy, TGenericList_Item<TDisPortState>(n)) != KEX_E_OK) {
      TDisPortScanData_Delete(copy);
      return nullptr;
    }
  }
  return copy;
}

void TDisPortScanData_Delete(TDisPortScanData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanData_Delete", "Invalid argument.");
    return;
  }
  TGenericList_Finalize(&self->states);
  std::free(self);
}

KEX_RESULT TDisPortScanData_SetMacAddr(TDisPortScanData* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanData_SetMacAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(self->mac, mac, 6);
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanData_AddScanState(TDisPortScanData* self, const TDisPortState* portState) {
  if (self == nullptr || portState == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanData_AddScanState", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (TGenericList_Append(&self->states, portState) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanData_AddScanState", "TGenericList_Append");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanData_GetAddr(const TDisPortScanData* self, TNetAddr* ip, uint8_t mac[6]) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanData_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (ip != nullptr) *ip = self->ip;
  if (mac != nullptr) std::memcpy(mac, self->mac, 6);
  return KEX_E_OK;
}

int32_t TDisPortScanData_Iterate(const TDisPortScanData* self, TDisPortScanDataIterateFunc callback,
                                 void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanData_Iterate", "Invalid argument.");
    return 0;
  }
  for (ListNode* n = TList_First(&self->states); n != nullptr; n = TList_Next(&self->states, n)) {
    const TDisPortState* s = TGenericList_Item<TDisPortState>(n);
    int32_t rc = callback(&self->ip, self->mac, s->port, s->state, context);
    if (rc != 0) return rc;
  }
  return 0;
}
