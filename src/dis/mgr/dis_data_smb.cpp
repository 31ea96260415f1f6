// TDisSmbData: equal when MAC, IP, host name, both versions and server type are.
#include "dis/mgr/dis_data_smb.h"

#include "dis/mgr/dis_data_util.h"

namespace {
TDisData* CopyOp(const TDisData* s) { return DisSmbData_NewCP(static_cast<const TDisSmbData*>(s)); }
void DeleteOp(TDisData* s) { TDisSmbData_Delete(static_cast<TDisSmbData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisSmbData*>(a);
  auto* y = static_cast<const TDisSmbData*>(b);
  return DisData_MacEqual(x->mac, y->mac) && DisData_IpEqual(&x->ip, &y->ip) &&
         DisData_StringEqual(x->hostName, y->hostName) && x->osMajorVer == y->osMajorVer &&
         x->osMinorVer == y->osMinorVer && x->serverType == y->serverType;
}
}  // namespace

TDisSmbData* DisSmbData_New(const uint8_t mac[6], const TNetAddr* ip, const TString* hostName,
                            uint8_t osMajorVer, uint8_t osMinorVer, uint32_t serverType) {
  if (mac == nullptr || ip == nullptr || hostName == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSmbData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisSmbData>("DisSmbData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_SMB, CopyOp, DeleteOp, IsEqualOp);
  std::memcpy(self->mac, mac, 6);
  self->ip = *ip;
  self->osMajorVer = osMajorVer;
  self->osMinorVer = osMinorVer;
  self->serverType = serverType;
  self->hostName = DisData_CopyString(hostName, "DisSmbData_New");
  if (self->hostName == nullptr) {
    std::free(self);
    return nullptr;
  }
  return self;
}

TDisSmbData* DisSmbData_NewCP(const TDisSmbData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSmbData_NewCP", "Invalid argument.");
    return nullptr;
  }
  return DisSmbData_New(src->mac, &src->ip, src->hostName, src->osMajorVer, src->osMinorVer, src->serverType);
}

void TDisSmbData_Delete(TDisSmbData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSmbData_Delete", "Invalid argument.");
    return;
  }
  DisData_FreeString(&self->hostName);
  std::free(self);
}

KEX_RESULT TDisSmbData_GetAddr(const TDisSmbData* self, TNetAddr* ip, uint8_t mac[6]) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSmbData_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (ip != nullptr) *ip = self->ip;
  if (mac != nullptr) std::memcpy(mac, self->mac, 6);
  return KEX_E_OK;
}

const TString* TDisSmbData_GetHostName(const TDisSmbData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSmbData_GetHostName", "Invalid argument.");
    return nullptr;
  }
  return self->hostName;
}

KEX_RESULT TDisSmbData_GetPlatformInfo(const TDisSmbData* self, uint8_t* osMajorVer, uint8_t* osMinorVer,
                                       uint32_t* serverType) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSmbData_GetPlatformInfo", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (osMajorVer != nullptr) *osMajorVer = self->osMajorVer;
  if (osMinorVer != nullptr) *osMinorVer = self->osMinorVer;
  if (serverType != nullptr) *serverType = self->serverType;
  return KEX_E_OK;
}
