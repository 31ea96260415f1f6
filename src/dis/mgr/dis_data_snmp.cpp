// TDisSnmpData: equal when MAC and IP are (the objects are not compared).
#include "dis/mgr/dis_data_snmp.h"

#include "dis/mgr/dis_data_util.h"

namespace {
TDisData* CopyOp(const TDisData* s) { return DisSnmpData_NewCP(static_cast<const TDisSnmpData*>(s)); }
void DeleteOp(TDisData* s) { TDisSnmpData_Delete(static_cast<TDisSnmpData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisSnmpData*>(a);
  auto* y = static_cast<const TDisSnmpData*>(b);
  return DisData_MacEqual(x->mac, y->mac) && DisData_IpEqual(&x->ip, &y->ip);
}
}  // namespace

TDisSnmpData* DisSnmpData_New(const TNetAddr* ip) {
  if (ip == nullptr || (ip->type != KEX_NETADDR_IPV4 && ip->type != KEX_NETADDR_IPV6)) {
    KEX_LOG(KEX_LOG_WARN, "DisSnmpData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisSnmpData>("DisSnmpData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_SNMP, CopyOp, DeleteOp, IsEqualOp);
  self->ip = *ip;
  if (!TSnmpMibInfoList_Initialize(&self->mibInfos)) {
    KEX_LOG(KEX_LOG_ERROR, "DisSnmpData_New", "TSnmpMibInfoList_Initialize");
    std::free(self);
    return nullptr;
  }
  return self;
}

TDisSnmpData* DisSnmpData_NewCP(const TDisSnmpData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSnmpData_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisSnmpData* copy = DisSnmpData_New(&src->ip);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->mac, src->mac, 6);
  for (ListNode* n = TList_First(&src->mibInfos); n != nullptr; n = TList_Next(&src->mibInfos, n)) {
    if (TDisSnmpData_AddMibInfo(copy, TGenericList_Item<TSnmpMibInfo>(n)) != KEX_E_OK) {
      TDisSnmpData_Delete(copy);
      return nullptr;
    }
  }
  return copy;
}

void TDisSnmpData_Delete(TDisSnmpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpData_Delete", "Invalid argument.");
    return;
  }
  TSnmpMibInfoList_MakeEmpty(&self->mibInfos);
  std::free(self);
}

KEX_RESULT TDisSnmpData_SetMacAddr(TDisSnmpData* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpData_SetMacAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(self->mac, mac, 6);
  return KEX_E_OK;
}

KEX_RESULT TDisSnmpData_AddMibInfo(TDisSnmpData* self, const TSnmpMibInfo* info) {
  if (self == nullptr || info == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpData_AddMibInfo", "Invalid argument.");
    return KEX_E_INVAL;
  }
  TSnmpMibInfo copy;
  if (!SnmpMibInfo_Copy(&copy, info)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpData_AddMibInfo", "SnmpMibInfo_Copy");
    return KEX_E_GENERIC;
  }
  if (TSnmpMibInfoList_Append(&self->mibInfos, &copy) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpData_AddMibInfo", "TSnmpMibInfoList_Append");
    TSnmpMibInfo_Finalize(&copy);
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisSnmpData_GetAddr(const TDisSnmpData* self, TNetAddr* ip, uint8_t mac[6]) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpData_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (ip != nullptr) *ip = self->ip;
  if (mac != nullptr) std::memcpy(mac, self->mac, 6);
  return KEX_E_OK;
}

int32_t TDisSnmpData_Iterate(const TDisSnmpData* self, TDisSnmpDataIterateFunc callback, void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpData_Iterate", "Invalid argument.");
    return 0;
  }
  for (ListNode* n = TList_First(&self->mibInfos); n != nullptr; n = TList_Next(&self->mibInfos, n)) {
    const TSnmpMibInfo* info = TGenericList_Item<TSnmpMibInfo>(n);
    int32_t rc = callback(&self->ip, self->mac, &info->oid, info->value, context);
    if (rc != 0) return rc;
  }
  return 0;
}
