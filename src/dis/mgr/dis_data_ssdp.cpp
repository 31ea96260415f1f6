// TDisSsdpData: equal when MAC and IP are (the message is not compared).
#include "dis/mgr/dis_data_ssdp.h"

#include "dis/mgr/dis_data_util.h"

namespace {
TDisData* CopyOp(const TDisData* s) { return DisSsdpData_NewCP(static_cast<const TDisSsdpData*>(s)); }
void DeleteOp(TDisData* s) { TDisSsdpData_Delete(static_cast<TDisSsdpData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisSsdpData*>(a);
  auto* y = static_cast<const TDisSsdpData*>(b);
  return DisData_MacEqual(x->mac, y->mac) && DisData_IpEqual(&x->ip, &y->ip);
}
}  // namespace

TDisSsdpData* DisSsdpData_New(const uint8_t mac[6], const TNetAddr* ip, const TString* body) {
  if (mac == nullptr || ip == nullptr || body == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSsdpData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisSsdpData>("DisSsdpData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_SSDP, CopyOp, DeleteOp, IsEqualOp);
  std::memcpy(self->mac, mac, 6);
  self->ip = *ip;
  self->httpBody = DisData_CopyString(body, "DisSsdpData_New");
  if (self->httpBody == nullptr) {
    std::free(self);
    return nullptr;
  }
  return self;
}

TDisSsdpData* DisSsdpData_NewCP(const TDisSsdpData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSsdpData_NewCP", "Invalid argument.");
    return nullptr;
  }
  return DisSsdpData_New(src->mac, &src->ip, src->httpBody);
}

void TDisSsdpData_Delete(TDisSsdpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSsdpData_Delete", "Invalid argument.");
    return;
  }
  DisData_FreeString(&self->httpBody);
  std::free(self);
}

KEX_RESULT TDisSsdpData_GetAddr(const TDisSsdpData* self, TNetAddr* ip, uint8_t mac[6]) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSsdpData_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (ip != nullptr) *ip = self->ip;
  if (mac != nullptr) std::memcpy(mac, self->mac, 6);
  return KEX_E_OK;
}

const TString* TDisSsdpData_GetHttpBody(const TDisSsdpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSsdpData_GetHttpBody", "Invalid argument.");
    return nullptr;
  }
  return self->httpBody;
}
