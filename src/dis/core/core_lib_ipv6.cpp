// TDisCoreLib's IPv6 neighbours: one device per MAC whatever its families. A
// MAC that has an IPv4 device gets its IPv6 addresses as facts of that device;
// a MAC that stays without one becomes a device of its own, listed under its
// routable address (else its link-local one) and probed over IPv6. While the
// sweep still asks the subnet's addresses, a MAC's IPv4 address may yet turn
// up, so a MAC waits for the sweep's end (or DIS_CORELIB_IPV6_ALONE_MS).
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/core/core_lib.h"
#include "dis/core/core_lib_events.h"
#include "dis/mgr/dis_data_arp.h"
#include "dis/mgr/neighbor_mgr.h"
#include "dis/mgr/sched_arping.h"

namespace {

enum : uint32_t {
  DIS_CORELIB_IPV6_ALONE_MS = 60000,  // the longest a MAC waits for a running sweep
};

// The first address of the given family the device table lists for `mac`.
bool ListedAddr(const TDisCoreLib* self, const uint8_t* mac, int32_t family, TNetAddr* out) {
  const TDisNetAddrMap* map = &self->deviceTable.map;
  for (TDisNetAddrMapEntry* e = TDisNetAddrMap_Next(map, nullptr); e != nullptr; e = TDisNetAddrMap_Next(map, e)) {
    const auto* pair = static_cast<const TDisArpData*>(e->data);
    if (pair != nullptr && e->ip.type == family && std::memcmp(pair->mac, mac, 6) == 0) {
      *out = e->ip;
      return true;
    }
  }
  return false;
}

void NotifyIpv6(TDisCoreLib* self, const TNetAddr* ip, const TDisIpv6Data* data) {
  TDisCoreLib_NotifyData(self, ip, data, true, DIS_DATA_TYPE_IPV6, nullptr);
}

}  // namespace

void TDisCoreLib_PlaceIpv6(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]) {
  if (self == nullptr || ip == nullptr || mac == nullptr || self->neighborMgr == nullptr) return;
  const TDisIpv6Data* known = TDisNeighborMgr_Query(self->neighborMgr, mac);
  if (known == nullptr) return;
  TDisNeighborMgr_SetPlaced(self->neighborMgr, mac);
  // A copy: folding and telling call back into the library.
  TDisIpv6Data* data = DisIpv6Data_NewCP(known);
  if (data == nullptr) return;
  TNetAddr alone{};
  if (ListedAddr(self, mac, KEX_NETADDR_IPV6, &alone)) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_PlaceIpv6", "IPv6 device folded into its IPv4 device.");
    TDisCoreLib_DoDeleteEntry(self, &alone, mac);
  }
  NotifyIpv6(self, ip, data);
  TDisIpv6Data_Delete(data);
}

void DisCoreLib_NeighborMgrEventCallback(int32_t event, const uint8_t* mac, const TDisIpv6Data* data,
                                         uint32_t knownMs, void* context) {
  auto* self = static_cast<TDisCoreLib*>(context);
  if (self == nullptr || mac == nullptr || data == nullptr) return;
  TNetAddr listed{};
  if (ListedAddr(self, mac, KEX_NETADDR_IPV4, &listed) || ListedAddr(self, mac, KEX_NETADDR_IPV6, &listed)) {
    TDisNeighborMgr_SetPlaced(self->neighborMgr, mac);
    if (event != DIS_NEIGHBOR_MGR_EVENT_UNPLACED || listed.type == KEX_NETADDR_IPV4) NotifyIpv6(self, &listed, data);
    return;
  }
  if (event != DIS_NEIGHBOR_MGR_EVENT_UNPLACED) return;
  if (knownMs < DIS_CORELIB_IPV6_ALONE_MS && TDisSchedArping_GetState(self->sweep) == DIS_SCHED_ARPING_STAT_ACTIVE) {
    return;  // offered again on the next tick
  }
  TNetAddr primary{};
  if (!TDisIpv6Data_PrimaryAddr(data, &primary)) return;
  TDisIpv6Data* copy = DisIpv6Data_NewCP(data);
  if (copy == nullptr) return;
  TDisNeighborMgr_SetPlaced(self->neighborMgr, mac);
  KEX_LOG(KEX_LOG_INFO, "DisCoreLib_NeighborMgrEventCallback", "a device with IPv6 alone is listed.");
  TDisCoreLib_DoCreateEntryFrom(self, &primary, mac, true);
  NotifyIpv6(self, &primary, copy);
  TDisIpv6Data_Delete(copy);
}
