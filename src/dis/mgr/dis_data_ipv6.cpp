// TDisIpv6Data: a MAC's IPv6 addresses in a fixed array, kept routable first.
// Equal when MAC, router flag and the addresses in order are.
#include "dis/mgr/dis_data_ipv6.h"

#include "dis/mgr/dis_data_util.h"
#include "dis/proto/icmp6_message.h"

namespace {

TDisData* CopyOp(const TDisData* s) { return DisIpv6Data_NewCP(static_cast<const TDisIpv6Data*>(s)); }
void DeleteOp(TDisData* s) { TDisIpv6Data_Delete(static_cast<TDisIpv6Data*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisIpv6Data*>(a);
  auto* y = static_cast<const TDisIpv6Data*>(b);
  if (!DisData_MacEqual(x->mac, y->mac) || x->router != y->router || x->count != y->count) return false;
  for (int32_t i = 0; i < x->count; ++i) {
    if (!DisData_IpEqual(&x->addresses[i], &y->addresses[i])) return false;
  }
  return true;
}

bool Holds(const TDisIpv6Data* self, const TNetAddr* addr) {
  for (int32_t i = 0; i < self->count; ++i) {
    if (DisData_IpEqual(&self->addresses[i], addr)) return true;
  }
  return false;
}

}  // namespace

TDisIpv6Data* DisIpv6Data_New(const uint8_t mac[6]) {
  if (mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisIpv6Data_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisIpv6Data>("DisIpv6Data_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_IPV6, CopyOp, DeleteOp, IsEqualOp);
  std::memcpy(self->mac, mac, 6);
  return self;
}

TDisIpv6Data* DisIpv6Data_NewCP(const TDisIpv6Data* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisIpv6Data_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisIpv6Data* self = DisIpv6Data_New(src->mac);
  if (self == nullptr) return nullptr;
  self->count = src->count < 0 ? 0 : src->count > DIS_IPV6_DATA_ADDRESS_LIMIT ? DIS_IPV6_DATA_ADDRESS_LIMIT : src->count;
  for (int32_t i = 0; i < self->count; ++i) self->addresses[i] = src->addresses[i];
  self->router = src->router;
  return self;
}

void TDisIpv6Data_Delete(TDisIpv6Data* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisIpv6Data_Delete", "Invalid argument.");
    return;
  }
  std::free(self);
}

KEX_RESULT TDisIpv6Data_AddAddr(TDisIpv6Data* self, const TNetAddr* addr) {
  if (self == nullptr || !KexIpv6_IsNeighborUnicast(addr)) return KEX_E_INVAL;
  if (Holds(self, addr) || self->count >= DIS_IPV6_DATA_ADDRESS_LIMIT) return KEX_E_IGNORED;
  // A routable address goes after the routable ones, before every link-local one.
  int32_t at = self->count;
  if (KexIpv6_IsRoutable(addr)) {
    at = 0;
    while (at < self->count && KexIpv6_IsRoutable(&self->addresses[at])) ++at;
  }
  for (int32_t i = self->count; i > at; --i) self->addresses[i] = self->addresses[i - 1];
  self->addresses[at] = *addr;
  ++self->count;
  return KEX_E_OK;
}

KEX_RESULT TDisIpv6Data_Merge(TDisIpv6Data* self, const TDisIpv6Data* from, bool* changed) {
  if (self == nullptr || from == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisIpv6Data_Merge", "Invalid argument.");
    return KEX_E_INVAL;
  }
  bool grew = from->router && !self->router;
  self->router = self->router || from->router;
  for (int32_t i = 0; i < from->count && i < DIS_IPV6_DATA_ADDRESS_LIMIT; ++i) {
    if (TDisIpv6Data_AddAddr(self, &from->addresses[i]) == KEX_E_OK) grew = true;
  }
  if (changed != nullptr) *changed = grew;
  return KEX_E_OK;
}

bool TDisIpv6Data_PrimaryAddr(const TDisIpv6Data* self, TNetAddr* out) {
  if (self == nullptr || out == nullptr || self->count <= 0) return false;
  *out = self->addresses[0];  // routable ones are kept first
  return true;
}
