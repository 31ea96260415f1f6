// TDisDhcpData: equal when MAC, host name and vendor class identifier are (the
// fingerprint rides along and is copied, not compared).
#include "dis/mgr/dis_data_dhcp.h"

#include "dis/mgr/dis_data_util.h"

namespace {
TDisData* CopyOp(const TDisData* s) { return DisDhcpData_NewCP(static_cast<const TDisDhcpData*>(s)); }
void DeleteOp(TDisData* s) { TDisDhcpData_Delete(static_cast<TDisDhcpData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisDhcpData*>(a);
  auto* y = static_cast<const TDisDhcpData*>(b);
  return DisData_MacEqual(x->mac, y->mac) && DisData_StringEqual(x->hostName, y->hostName) &&
         DisData_StringEqual(x->vendorClassId, y->vendorClassId);
}
}  // namespace

bool TDisDhcpData_Initialize(TDisDhcpData* self, const uint8_t mac[6], const TString* hostName,
                             const TString* vendorClassId) {
  if (self == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpData_Initialize", "Invalid argument.");
    return false;
  }
  TDisData_Initialize(self, DIS_DATA_TYPE_DHCP, CopyOp, DeleteOp, IsEqualOp);
  std::memcpy(self->mac, mac, 6);
  self->hostName = DisData_CopyString(hostName, "TDisDhcpData_Initialize");
  self->vendorClassId = DisData_CopyString(vendorClassId, "TDisDhcpData_Initialize");
  self->paramRequestList = DisData_CopyString(nullptr, "TDisDhcpData_Initialize");
  if (self->hostName == nullptr || self->vendorClassId == nullptr || self->paramRequestList == nullptr) {
    TDisDhcpData_Finalize(self);
    return false;
  }
  return true;
}

TDisDhcpData* DisDhcpData_New(const uint8_t mac[6], const TString* hostName, const TString* vendorClassId) {
  if (mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisDhcpData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisDhcpData>("DisDhcpData_New");
  if (self == nullptr) return nullptr;
  if (!TDisDhcpData_Initialize(self, mac, hostName, vendorClassId)) {
    KEX_LOG(KEX_LOG_ERROR, "DisDhcpData_New", "TDisDhcpData_Initialize");
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisDhcpData_Finalize(TDisDhcpData* self) {
  if (self == nullptr) return;
  DisData_FreeString(&self->hostName);
  DisData_FreeString(&self->vendorClassId);
  DisData_FreeString(&self->paramRequestList);
}

TDisDhcpData* DisDhcpData_NewCP(const TDisDhcpData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisDhcpData_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisDhcpData* copy = DisDhcpData_New(src->mac, src->hostName, src->vendorClassId);
  if (copy != nullptr && TDisDhcpData_SetFingerprint(copy, src->paramRequestList, src->maxMessageSize) != KEX_E_OK) {
    TDisDhcpData_Delete(copy);
    return nullptr;
  }
  return copy;
}

void TDisDhcpData_Delete(TDisDhcpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpData_Delete", "Invalid argument.");
    return;
  }
  TDisDhcpData_Finalize(self);
  std::free(self);
}

const TString* TDisDhcpData_GetHostName(const TDisDhcpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpData_GetHostName", "Invalid argument");
    return nullptr;
  }
  return self->hostName;
}

const TString* TDisDhcpData_GetVendorClassId(const TDisDhcpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpData_GetVendorClassId", "Invalid argument");
    return nullptr;
  }
  return self->vendorClassId;
}

const uint8_t* TDisDhcpData_GetMacAddr(const TDisDhcpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpData_GetMacAddr", "Invalid argument");
    return nullptr;
  }
  return self->mac;
}

KEX_RESULT TDisDhcpData_SetFingerprint(TDisDhcpData* self, const TString* paramRequestList, int32_t maxMessageSize) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpData_SetFingerprint", "Invalid argument.");
    return KEX_E_INVAL;
  }
  TString* list = DisData_CopyString(paramRequestList, "TDisDhcpData_SetFingerprint");
  if (list == nullptr) return KEX_E_GENERIC;
  DisData_FreeString(&self->paramRequestList);
  self->paramRequestList = list;
  self->maxMessageSize = maxMessageSize;
  return KEX_E_OK;
}

const TString* TDisDhcpData_GetParamRequestList(const TDisDhcpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpData_GetParamRequestList", "Invalid argument");
    return nullptr;
  }
  return self->paramRequestList;
}
