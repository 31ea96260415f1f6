// TDisNbnsData: equal when IP, MAC, host name and workgroup name are.
#include "dis/mgr/dis_data_nbns.h"

#include "dis/mgr/dis_data_util.h"

namespace {
TDisData* CopyOp(const TDisData* s) { return DisNbnsData_NewCP(static_cast<const TDisNbnsData*>(s)); }
void DeleteOp(TDisData* s) { TDisNbnsData_Delete(static_cast<TDisNbnsData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisNbnsData*>(a);
  auto* y = static_cast<const TDisNbnsData*>(b);
  return DisData_IpEqual(&x->ip, &y->ip) && DisData_MacEqual(x->mac, y->mac) &&
         DisData_StringEqual(x->hostName, y->hostName) && DisData_StringEqual(x->workGroup, y->workGroup);
}
}  // namespace

TDisNbnsData* DisNbnsData_New(const TNetAddr* ip, const TString* hostName, const TString* workGroup) {
  if (ip == nullptr || hostName == nullptr || workGroup == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisNbnsData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisNbnsData>("DisNbnsData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_NBNS, CopyOp, DeleteOp, IsEqualOp);
  self->ip = *ip;
  self->hostName = DisData_CopyString(hostName, "DisNbnsData_New");
  self->workGroup = DisData_CopyString(workGroup, "DisNbnsData_New");
  if (self->hostName == nullptr || self->workGroup == nullptr) {
    TDisNbnsData_Delete(self);
    return nullptr;
  }
  return self;
}

TDisNbnsData* DisNbnsData_NewCP(const TDisNbnsData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisNbnsData_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisNbnsData* copy = DisNbnsData_New(&src->ip, src->hostName, src->workGroup);
  if (copy != nullptr) std::memcpy(copy->mac, src->mac, 6);
  return copy;
}

void TDisNbnsData_Delete(TDisNbnsData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsData_Delete", "Invalid argument.");
    return;
  }
  DisData_FreeString(&self->hostName);
  DisData_FreeString(&self->workGroup);
  std::free(self);
}

KEX_RESULT TDisNbnsData_SetMacAddr(TDisNbnsData* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsData_SetMacAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(self->mac, mac, 6);
  return KEX_E_OK;
}

const TString* TDisNbnsData_GetHostName(const TDisNbnsData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsData_GetHostName", "Invalid argument.");
    return nullptr;
  }
  return self->hostName;
}

const TString* TDisNbnsData_GetWorkGroupName(const TDisNbnsData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsData_GetWorkGroupName", "Invalid argument.");
    return nullptr;
  }
  return self->workGroup;
}

KEX_RESULT TDisNbnsData_GetAddr(const TDisNbnsData* self, TNetAddr* ip, uint8_t mac[6]) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsData_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (ip != nullptr) *ip = self->ip;
  if (mac != nullptr) std::memcpy(mac, self->mac, 6);
  return KEX_E_OK;
}
