// TDisArpData: MAC and IP of an ARP sender. Equal when MAC and IP are.
#include "dis/mgr/dis_data_arp.h"

#include "dis/mgr/dis_data_util.h"

namespace {
TDisData* CopyOp(const TDisData* s) { return DisArpData_NewCP(static_cast<const TDisArpData*>(s)); }
void DeleteOp(TDisData* s) { TDisArpData_Delete(static_cast<TDisArpData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisArpData*>(a);
  auto* y = static_cast<const TDisArpData*>(b);
  return DisData_MacEqual(x->mac, y->mac) && DisData_IpEqual(&x->ip, &y->ip);
}
}  // namespace

TDisArpData* DisArpData_New(const uint8_t mac[6], const TNetAddr* ip) {
  if (mac == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisArpData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisArpData>("DisArpData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_ARP, CopyOp, DeleteOp, IsEqualOp);
  std::memcpy(self->mac, mac, 6);
  self->ip = *ip;
  return self;
}

TDisArpData* DisArpData_NewCP(const TDisArpData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisArpData_NewCP", "Invalid argument.");
    return nullptr;
  }
  return DisArpData_New(src->mac, &src->ip);
}

void TDisArpData_Delete(TDisArpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpData_Delete", "Invalid argument.");
    return;
  }
  std::free(self);
}

KEX_RESULT TDisArpData_GetAddr(const TDisArpData* self, TNetAddr* ip, uint8_t mac[6]) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpData_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (ip != nullptr) *ip = self->ip;
  if (mac != nullptr) std::memcpy(mac, self->mac, 6);
  return KEX_E_OK;
}
