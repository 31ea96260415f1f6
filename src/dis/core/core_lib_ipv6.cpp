// TDisCoreLib's IPv6 neighbours: one device per MAC whatever its families. A
// MAC that has an IPv4 device gets its IPv6 addresses as facts of that device;
// a MAC that stays without one becomes a device of its own, listed under its
// routable address (else its link-local one), probed over IPv6, and LOST when
// the neighbours find it silent (FOUND again when it is heard). While the
// sweep still asks the subnet's addresses, a MAC's IPv4 address may yet turn
// up, so a MAC waits for the sweep's end (or DIS_CORELIB_IPV6_ALONE_MS).
//
// mDNS and WS-Discovery facts that an IPv6 sender announced are kept by their
// managers under the sender's address; they go to the device of the sender's
// MAC (or of the neighbour that has the address) as soon as it is listed.
#include <cstring>
#include <vector>

#include "dis/base/kex_log.h"
#include "dis/core/core_lib.h"
#include "dis/core/core_lib_events.h"
#include "dis/mgr/dis_data_arp.h"
#include "dis/mgr/dis_data_mdns.h"
#include "dis/mgr/dis_data_wsd.h"
#include "dis/mgr/mdns_mgr.h"
#include "dis/mgr/neighbor_mgr.h"
#include "dis/mgr/sched_arping.h"
#include "dis/mgr/wsd_mgr.h"

namespace {

enum : uint32_t {
  DIS_CORELIB_IPV6_ALONE_MS = 60000,  // the longest a MAC waits for a running sweep
};

const uint8_t kNoMac[6] = {0, 0, 0, 0, 0, 0};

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

// The address the device of `mac` is listed under: its IPv4 one, else its IPv6 one.
bool ListedFor(const TDisCoreLib* self, const uint8_t* mac, TNetAddr* out) {
  return ListedAddr(self, mac, KEX_NETADDR_IPV4, out) || ListedAddr(self, mac, KEX_NETADDR_IPV6, out);
}

void NotifyIpv6(TDisCoreLib* self, const TNetAddr* ip, const TDisIpv6Data* data) {
  TDisCoreLib_NotifyData(self, ip, data, true, DIS_DATA_TYPE_IPV6, nullptr);
}

// The sender's MAC a record of mDNS or WS-Discovery carries (zeros when none).
const uint8_t* SenderMac(const TDisData* data) {
  switch (TDisData_Type(data)) {
    case DIS_DATA_TYPE_MDNS: return static_cast<const TDisMdnsData*>(data)->mac;
    case DIS_DATA_TYPE_WSD: return static_cast<const TDisWsdData*>(data)->mac;
    default: return kNoMac;
  }
}

// The facts stored again under the address the device of `mac` is listed
// under; the manager merges them with what it holds there and tells what grew.
void StoreUnder(TDisCoreLib* self, const TDisData* data, const TNetAddr* listed, const uint8_t* mac) {
  if (TDisData_Type(data) == DIS_DATA_TYPE_MDNS) {
    TDisMdnsData* copy = DisMdnsData_NewCP(static_cast<const TDisMdnsData*>(data));
    if (copy == nullptr) return;
    copy->ip = *listed;
    TDisMdnsData_SetMacAddr(copy, mac);
    TDisMdnsMgr_StoreData(self->mdnsMgr, copy);
    TDisMdnsData_Delete(copy);
  } else if (TDisData_Type(data) == DIS_DATA_TYPE_WSD) {
    TDisWsdData* copy = DisWsdData_NewCP(static_cast<const TDisWsdData*>(data));
    if (copy == nullptr) return;
    copy->ip = *listed;
    TDisWsdData_SetMacAddr(copy, mac);
    // An IPv4 device keeps the transport addresses its own Hello gave: the
    // IPv6 ones would replace them (a merge keeps the last heard).
    if (listed->type == KEX_NETADDR_IPV4) TString_SetCS(copy->xaddrs, "");
    TDisWsdMgr_StoreData(self->wsdMgr, copy);
    TDisWsdData_Delete(copy);
  }
}

// Copies of the records a cache keeps under unlisted IPv6 senders of `mac`: by
// the record's MAC, or by an address the MAC's neighbour entry holds.
void CollectSenders(const TDisCoreLib* self, const TDisNetAddrMap* cache, const uint8_t* mac,
                    const TDisIpv6Data* known, std::vector<TDisData*>* out) {
  for (TDisNetAddrMapEntry* e = TDisNetAddrMap_Next(cache, nullptr); e != nullptr; e = TDisNetAddrMap_Next(cache, e)) {
    if (e->ip.type != KEX_NETADDR_IPV6 || e->data == nullptr ||
        TDisDeviceTable_Lookup(&self->deviceTable, &e->ip, nullptr) == KEX_E_OK) {
      continue;
    }
    bool ours = std::memcmp(SenderMac(e->data), mac, 6) == 0;
    for (int32_t i = 0; !ours && known != nullptr && i < known->count; ++i) {
      ours = TNetAddr_IsEqualIP(&known->addresses[i], &e->ip) == 1;
    }
    if (!ours) continue;
    TDisData* copy = DisData_NewCP(e->data);
    if (copy != nullptr) out->push_back(copy);
  }
}

// The device of `mac` was listed under `listed`: the facts its IPv6 senders
// announced before reach it now. Copies first: storing changes the caches.
void AdoptSenderFacts(TDisCoreLib* self, const TNetAddr* listed, const uint8_t* mac) {
  const TDisIpv6Data* known = TDisNeighborMgr_Query(self->neighborMgr, mac);
  std::vector<TDisData*> facts;
  CollectSenders(self, &self->mdnsMgr->cache, mac, known, &facts);
  CollectSenders(self, &self->wsdMgr->cache, mac, known, &facts);
  for (TDisData* data : facts) {
    StoreUnder(self, data, listed, mac);
    TDisData_Delete(data);
  }
}

// A device listed under IPv6 alone whose neighbour fell silent is lost; a MAC
// with an IPv4 device is the ARP audit's to judge.
void LoseAlone(TDisCoreLib* self, const uint8_t* mac) {
  TNetAddr listed{};
  if (ListedAddr(self, mac, KEX_NETADDR_IPV4, &listed) || !ListedAddr(self, mac, KEX_NETADDR_IPV6, &listed)) return;
  KEX_LOG(KEX_LOG_INFO, "DisCoreLib_NeighborMgrEventCallback", "a device with IPv6 alone is lost.");
  TDisCoreLib_DoDeleteEntry(self, &listed, mac);
}

}  // namespace

void TDisCoreLib_PlaceIpv6(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]) {
  if (self == nullptr || ip == nullptr || mac == nullptr || self->neighborMgr == nullptr) return;
  const TDisIpv6Data* known = TDisNeighborMgr_Query(self->neighborMgr, mac);
  if (known != nullptr) {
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
  AdoptSenderFacts(self, ip, mac);
}

bool TDisCoreLib_MoveIpv6Facts(TDisCoreLib* self, const TNetAddr* ip, const TDisData* data) {
  if (self == nullptr || ip == nullptr || data == nullptr || ip->type != KEX_NETADDR_IPV6 ||
      TDisDeviceTable_Lookup(&self->deviceTable, ip, nullptr) == KEX_E_OK) {
    return false;
  }
  uint8_t mac[6];
  std::memcpy(mac, SenderMac(data), 6);
  TNetAddr listed{};
  bool found = std::memcmp(mac, kNoMac, 6) != 0 && ListedFor(self, mac, &listed);
  // The frame's MAC may not be the one the neighbours know the address by.
  if (!found && TDisNeighborMgr_FindAddr(self->neighborMgr, ip, mac)) found = ListedFor(self, mac, &listed);
  if (!found) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_MoveIpv6Facts", "IPv6 sender's device not listed yet; its facts wait.");
    return true;
  }
  StoreUnder(self, data, &listed, mac);
  return true;
}

void DisCoreLib_NeighborMgrEventCallback(int32_t event, const uint8_t* mac, const TDisIpv6Data* data,
                                         uint32_t knownMs, void* context) {
  auto* self = static_cast<TDisCoreLib*>(context);
  if (self == nullptr || mac == nullptr || data == nullptr) return;
  if (event == DIS_NEIGHBOR_MGR_EVENT_LOST) {
    LoseAlone(self, mac);
    return;
  }
  TNetAddr listed{};
  if (ListedFor(self, mac, &listed)) {
    if (listed.type == KEX_NETADDR_IPV4) TDisNeighborMgr_SetPlaced(self->neighborMgr, mac);
    else TDisNeighborMgr_SetAlone(self->neighborMgr, mac);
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
  TDisNeighborMgr_SetAlone(self->neighborMgr, mac);
  KEX_LOG(KEX_LOG_INFO, "DisCoreLib_NeighborMgrEventCallback", "a device with IPv6 alone is listed.");
  TDisCoreLib_DoCreateEntryFrom(self, &primary, mac, true);
  NotifyIpv6(self, &primary, copy);
  uint8_t owner[6];
  if (TDisDeviceTable_Lookup(&self->deviceTable, &primary, owner) == KEX_E_OK && std::memcmp(owner, mac, 6) == 0) {
    AdoptSenderFacts(self, &primary, mac);
  }
  TDisIpv6Data_Delete(copy);
}
