// TDisNeighborMgr: per-MAC IPv6 addresses from the segment's ICMPv6, the
// kernel's neighbour table and the answers to the all-nodes echo; the tick that
// sends the echoes, takes the table, re-checks the silent watched MACs, tells
// the lost ones and offers the unplaced ones.
#include "dis/mgr/neighbor_mgr.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/mac_addr.h"
#include "dis/base/neighbor_snapshot.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/base/peer_neighbor.h"
#include "dis/base/probe_budget.h"
#include "dis/mgr/mgr_events.h"
#include "dis/mgr/mgr_listen.h"
#include "dis/proto/icmp6_message.h"

namespace {

const TDisMgrEventNames kEvents = {"TDisNeighborMgr_SetEventCallback", "invalid argument.",
                                   "TDisNeighborMgr_SendEvent", "callback function is not set.", nullptr};
const TDisMgrListenNames kListen = {"TDisNeighborMgr_StartListenPacket", "TDisNeighborMgr_StopListenPacket",
                                    "invalid argument.", "neighbour manager already listening packet.",
                                    "neighbour manager not listening packet.", "TDisNeighborMgr_Delete",
                                    "neighbour manager listening packet. force to quit."};

enum : int32_t { kOwnAddressLimit = 16 };

TDisNeighborEntry* Find(const TDisNeighborMgr* self, const uint8_t* mac) {
  for (ListNode* n = TList_First(&self->entries); n != nullptr; n = TList_Next(&self->entries, n)) {
    auto* entry = TGenericList_Item<TDisNeighborEntry>(n);
    if (std::memcmp(entry->data->mac, mac, 6) == 0) return entry;
  }
  return nullptr;
}

// Milliseconds from `since` to `now` (the clock wraps; a stamp taken after
// `now` was read counts as now).
uint32_t Age(uint32_t since, uint32_t now) {
  const int32_t age = static_cast<int32_t>(now - since);
  return age > 0 ? static_cast<uint32_t>(age) : 0;
}

// How long the entry has been known at `now`.
uint32_t KnownMs(const TDisNeighborEntry* entry, uint32_t now) { return Age(entry->firstTick, now); }

struct Mac {
  uint8_t bytes[6];
};

Mac MacOf(const TDisNeighborEntry* entry) {
  Mac mac;
  std::memcpy(mac.bytes, entry->data->mac, 6);
  return mac;
}

bool HasLink(const TDisNeighborMgr* self) {
  static const uint8_t kNoMac[6] = {};
  return std::memcmp(self->localMac, kNoMac, 6) != 0;  // loopback has no neighbours to ask
}

void FreeEntries(TDisNeighborMgr* self) {
  while (ListNode* n = TList_First(&self->entries)) {
    TDisIpv6Data_Delete(TGenericList_Item<TDisNeighborEntry>(n)->data);
    TGenericList_Remove(&self->entries, n);
  }
}

void StopTick(TDisNeighborMgr* self) {
  if (self->tick != nullptr) TDisTimer_CancelTimer(self->base->timer, self->tick);
  self->tick = nullptr;
}

void OnTick(TTimerHandle, void* data);

void ArmTick(TDisNeighborMgr* self, int32_t delay) {
  if (self->tick != nullptr || self->listenHandle == nullptr) return;
  self->tick = TDisTimer_StartTimer(self->base->timer, delay, OnTick, self);
  if (self->tick == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisNeighborMgr_StartTick", "TDisTimer_StartTimer");
}

void OnTick(TTimerHandle, void* data) {
  auto* self = static_cast<TDisNeighborMgr*>(data);
  self->tick = nullptr;  // fired: the timer list drops it
  TDisNeighborMgr_Progress(self, kexGetTickCountPeer());
  ArmTick(self, DIS_NEIGHBOR_MGR_TICK_MS);
}

// Sends the next echo request when the budget has a token: the first from the
// link-local address, the second from the first routable one (if any).
void SendEchoes(TDisNeighborMgr* self, uint32_t now) {
  if (!HasLink(self)) self->echoesDue = 0;
  while (self->echoesDue > 0 && TDisProbeBudget_TryTake(&self->base->probeBudget, now)) {
    const bool routable = self->echoesDue < DIS_NEIGHBOR_MGR_ECHOES;
    --self->echoesDue;
    TNetAddr own[kOwnAddressLimit];
    const int owned = routable ? kexInterfaceIpv6AddrsPeer(self->nicId.data, own, kOwnAddressLimit) : 0;
    // Routable addresses come first; a link-local one means the interface has none.
    if (routable && (owned <= 0 || !KexIpv6_IsRoutable(&own[0]))) continue;
    if (kexIcmp6EchoAllNodesPeer(self->nicId.data, routable ? &own[0] : nullptr, self->echoIdent,
                                 self->echoSeq++) != 0) {
      KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_SendEcho", "echo to all nodes not sent; errno=[%d]", errno);
      self->echoesDue = 0;  // the other would fail alike (no ICMPv6 socket allowed)
      return;
    }
    KEX_LOG(KEX_LOG_INFO, "TDisNeighborMgr_SendEcho", "echo to all nodes sent; source=[%s]",
            routable ? "routable" : "link-local");
  }
}

KEX_RESULT Store(TDisNeighborMgr* self, const TDisIpv6Data* data, bool heard);

// A probing manager reads the kernel's table when its time has come and leaves
// the reading in the holder; every manager takes each reading once. A reading
// tells addresses, never that the MAC is there now: the kernel keeps an entry
// reachable for half a minute after its last confirmation, stale for longer.
void TakeTable(TDisNeighborMgr* self, uint32_t now) {
  TDisNeighborSnapshot* table = &self->base->neighbors;
  const bool due = !self->tableRead || Age(self->tableTick, now) >= static_cast<uint32_t>(DIS_NEIGHBOR_MGR_TABLE_MS);
  if (self->probing && due) {
    self->tableRead = true;
    self->tableTick = now;
    TDisNeighborSnapshot_Read(table, self->nicId.data, now);
  }
  if (!TDisNeighborSnapshot_IsNewer(table, self->nicId.data, self->tableGeneration)) return;
  self->tableGeneration = table->generation;
  for (int32_t i = 0; i < table->count; ++i) {
    const TKexNeighbor neighbor = table->entries[i];  // a copy: the owner's reactions run in between
    TDisIpv6Data* data = DisIpv6Data_New(neighbor.mac);
    if (data == nullptr) return;
    data->router = neighbor.router;
    if (TDisIpv6Data_AddAddr(data, &neighbor.addr) == KEX_E_OK) Store(self, data, false);
    TDisIpv6Data_Delete(data);
    if (table->generation != self->tableGeneration) return;  // read again meanwhile: taken on the next tick
  }
}

// The echo requests of a re-check, to the MAC's first routable and first
// link-local address, under one token of the probe budget. False when no
// token is there yet (the re-check begins on a later tick).
bool SendRecheck(TDisNeighborMgr* self, const TDisNeighborEntry* entry, uint32_t now, const char* why) {
  const TDisIpv6Data* data = entry->data;
  TNetAddr targets[DIS_NEIGHBOR_MGR_RECHECK_ECHOES];
  int32_t count = 0;
  for (int32_t pass = 0; pass < 2 && count < DIS_NEIGHBOR_MGR_RECHECK_ECHOES; ++pass) {
    for (int32_t i = 0; i < data->count; ++i) {
      if (KexIpv6_IsRoutable(&data->addresses[i]) == (pass == 0)) {
        targets[count++] = data->addresses[i];
        break;
      }
    }
  }
  if (!HasLink(self) || count == 0) return true;  // nobody to ask: the silence decides
  if (!TDisProbeBudget_TryTake(&self->base->probeBudget, now)) return false;
  char mac[KEX_MACADDR_TEXT_SIZE];
  MacAddr_WriteText(data->mac, mac);
  KEX_LOG(KEX_LOG_INFO, "TDisNeighborMgr_Recheck", "%s; mac=[%s]", why, mac);
  for (int32_t i = 0; i < count; ++i) {
    // The second echo goes without a token of its own: the two are one re-check.
    if (kexIcmp6EchoNeighborPeer(self->nicId.data, &targets[i], self->echoIdent, self->echoSeq++) != 0) {
      // Unsent, the re-check still runs: the silence alone decides.
      KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_Recheck", "echo to the neighbour not sent; errno=[%d]", errno);
      break;
    }
  }
  return true;
}

// Watched MACs silent for the audit TTL are re-checked; still silent after the
// re-check time they are told LOST (and become unplaced, not offered until
// heard again). A lost MAC is asked again once per audit TTL, for a device that
// comes back may say nothing the capture hears (a switch passes the neighbour
// solicitations of others' addresses to their listeners only). The MACs are
// taken first: the owner's reaction may change the entries.
void Audit(TDisNeighborMgr* self, uint32_t now) {
  std::vector<Mac> lost;
  const uint32_t ttl = static_cast<uint32_t>(self->auditTTL);
  for (ListNode* n = TList_First(&self->entries); n != nullptr; n = TList_Next(&self->entries, n)) {
    auto* entry = TGenericList_Item<TDisNeighborEntry>(n);
    if (entry->lost) {
      if (self->probing && Age(entry->recheckTick, now) >= ttl &&
          SendRecheck(self, entry, now, "a lost neighbour is asked whether it is back")) {
        entry->recheckTick = now;
      }
      continue;
    }
    if (!entry->alone) continue;
    if (Age(entry->lastHeard, now) < ttl) {
      entry->rechecking = false;
      continue;
    }
    if (!entry->rechecking) {
      if (self->probing && !SendRecheck(self, entry, now, "a watched neighbour fell silent; re-checked")) continue;
      entry->rechecking = true;
      entry->recheckTick = now;
    } else if (Age(entry->recheckTick, now) >= static_cast<uint32_t>(DIS_NEIGHBOR_MGR_RECHECK_MS)) {
      lost.push_back(MacOf(entry));
    }
  }
  for (const Mac& mac : lost) {
    TDisNeighborEntry* entry = Find(self, mac.bytes);
    if (entry == nullptr || !entry->alone || entry->lost || !entry->rechecking) continue;
    entry->lost = true;
    entry->placed = false;
    entry->alone = false;
    entry->rechecking = false;
    entry->recheckTick = now;  // asked again one audit TTL from now
    char text[KEX_MACADDR_TEXT_SIZE];
    MacAddr_WriteText(mac.bytes, text);
    KEX_LOG(KEX_LOG_INFO, "TDisNeighborMgr_Audit", "a watched neighbour stayed silent; lost; mac=[%s] silent=[%u]",
            text, Age(entry->lastHeard, now));
    DisMgrEvents_Raise(self, kEvents, DIS_NEIGHBOR_MGR_EVENT_LOST, static_cast<const uint8_t*>(mac.bytes),
                       static_cast<const TDisIpv6Data*>(entry->data), KnownMs(entry, now));
  }
}

// Offers every MAC known for the settle time and not placed. The MACs are
// taken first: the owner's reaction may change the entries.
void OfferUnplaced(TDisNeighborMgr* self, uint32_t now) {
  std::vector<Mac> due;
  for (ListNode* n = TList_First(&self->entries); n != nullptr; n = TList_Next(&self->entries, n)) {
    const auto* entry = TGenericList_Item<TDisNeighborEntry>(n);
    if (!entry->placed && !entry->lost && KnownMs(entry, now) >= static_cast<uint32_t>(DIS_NEIGHBOR_MGR_SETTLE_MS)) {
      due.push_back(MacOf(entry));
    }
  }
  for (const Mac& mac : due) {
    const TDisNeighborEntry* entry = Find(self, mac.bytes);
    if (entry == nullptr || entry->placed || entry->lost) continue;
    DisMgrEvents_Raise(self, kEvents, DIS_NEIGHBOR_MGR_EVENT_UNPLACED, static_cast<const uint8_t*>(mac.bytes),
                       static_cast<const TDisIpv6Data*>(entry->data), KnownMs(entry, now));
  }
}

}  // namespace

const char* DisNeighborMgrEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_NEIGHBOR_MGR_EVENT_CREATED", "DIS_NEIGHBOR_MGR_EVENT_UPDATED",
                                       "DIS_NEIGHBOR_MGR_EVENT_UNPLACED", "DIS_NEIGHBOR_MGR_EVENT_LOST"};
  return Kex_EnumName(kNames, 4, event, "DIS_NEIGHBOR_MGR_EVENT_<Unknown>");
}

TDisNeighborMgr* DisNeighborMgr_New(TDisBase* base, TDisPacketListener* listener) {
  if (base == nullptr || listener == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisNeighborMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisNeighborMgr*>(std::calloc(1, sizeof(TDisNeighborMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisNeighborMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->listener = listener;
  self->echoIdent = static_cast<uint16_t>(kexGetTickCountPeer());
  self->probing = true;
  self->auditTTL = DIS_NEIGHBOR_MGR_AUDIT_TTL;
  if (!TString_Initialize(&self->nicId, nullptr, 0) ||
      !TGenericList_Initialize(&self->entries, sizeof(TDisNeighborEntry))) {
    KEX_LOG(KEX_LOG_ERROR, "DisNeighborMgr_New", "initialization failed.");
    TString_Finalize(&self->nicId);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisNeighborMgr_Delete(TDisNeighborMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_Delete", "invalid argument.");
    return;
  }
  if (self->listenHandle != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_Delete", "neighbour manager listening packet. force to quit.");
    TDisNeighborMgr_StopListenPacket(self);
  }
  StopTick(self);
  FreeEntries(self);
  TGenericList_Finalize(&self->entries);
  TString_Finalize(&self->nicId);
  std::free(self);
}

KEX_RESULT TDisNeighborMgr_SetEventCallback(TDisNeighborMgr* self, TDisNeighborMgrEventCallback callback,
                                            void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisNeighborMgr_SetNicID(TDisNeighborMgr* self, const TString* nicId) {
  if (self == nullptr || nicId == nullptr || nicId->data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_SetNicID", "invalid argument.");
    return KEX_E_INVAL;
  }
  uint8_t mac8[8] = {};
  if (kexDeviceGetMacAddrPeer(nicId->data, mac8) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDisNeighborMgr_SetNicID", "kexDeviceGetMacAddrPeer");
    return KEX_E_GENERIC;
  }
  if (!TString_SetCS(&self->nicId, nicId->data)) return KEX_E_NOMEM;
  std::memcpy(self->localMac, mac8, 6);
  self->hasNicId = true;
  return KEX_E_OK;
}

KEX_RESULT TDisNeighborMgr_StartListenPacket(TDisNeighborMgr* self) {
  if (self != nullptr && !self->hasNicId) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_StartListenPacket", "NIC ID must be set by TDisNeighborMgr_SetNicID");
    return KEX_E_ILLSTAT;
  }
  const KEX_RESULT result =
      DisMgrListen_Start(self, kListen, DIS_PACKET_LISTENER_TYPE_ICMP6, DisNeighborMgr_PacketEventCallback);
  if (result == KEX_E_OK) {
    self->tableRead = false;
    self->tableGeneration = 0;
    ArmTick(self, 0);
  }
  return result;
}

KEX_RESULT TDisNeighborMgr_StopListenPacket(TDisNeighborMgr* self) {
  if (self != nullptr) StopTick(self);
  return DisMgrListen_Stop(self, kListen);
}

KEX_RESULT TDisNeighborMgr_StartSearch(TDisNeighborMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_StartSearch", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->listenHandle == nullptr) return KEX_E_ILLSTAT;
  self->echoesDue = DIS_NEIGHBOR_MGR_ECHOES;
  return KEX_E_OK;
}

KEX_RESULT TDisNeighborMgr_CancelAllRequest(TDisNeighborMgr* self) {
  if (self == nullptr) return KEX_E_INVAL;
  self->echoesDue = 0;
  return KEX_E_OK;
}

KEX_RESULT TDisNeighborMgr_SetProbing(TDisNeighborMgr* self, bool probing) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_SetProbing", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->probing = probing;
  if (!probing) self->echoesDue = 0;
  return KEX_E_OK;
}

KEX_RESULT TDisNeighborMgr_SetAuditTTL(TDisNeighborMgr* self, int32_t ttl) {
  if (self == nullptr || ttl < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_SetAuditTTL", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->auditTTL = ttl;
  return KEX_E_OK;
}

void TDisNeighborMgr_Progress(TDisNeighborMgr* self, uint32_t now) {
  if (self == nullptr || !self->hasNicId) return;
  if (self->probing) SendEchoes(self, now);
  TakeTable(self, now);
  Audit(self, now);
  OfferUnplaced(self, now);
}

KEX_RESULT TDisNeighborMgr_StoreData(TDisNeighborMgr* self, const TDisIpv6Data* data) {
  if (self == nullptr || data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_StoreData", "invalid argument.");
    return KEX_E_INVAL;
  }
  return Store(self, data, true);
}

namespace {

KEX_RESULT Store(TDisNeighborMgr* self, const TDisIpv6Data* data, bool heard) {
  if (self->hasNicId && std::memcmp(data->mac, self->localMac, 6) == 0) return KEX_E_IGNORED;
  const uint32_t now = kexGetTickCountPeer();
  TDisNeighborEntry* entry = Find(self, data->mac);
  if (entry != nullptr && heard) {
    entry->lastHeard = now;
    entry->rechecking = false;
    if (entry->lost) {
      // Unplaced since it was lost: offered again on the next tick.
      entry->lost = false;
      char mac[KEX_MACADDR_TEXT_SIZE];
      MacAddr_WriteText(data->mac, mac);
      KEX_LOG(KEX_LOG_INFO, "TDisNeighborMgr_StoreData", "a lost neighbour is heard again; mac=[%s]", mac);
    }
  }
  if (entry != nullptr) {
    bool changed = false;
    if (TDisIpv6Data_Merge(entry->data, data, &changed) != KEX_E_OK) return KEX_E_GENERIC;
    if (changed) {
      DisMgrEvents_Raise(self, kEvents, DIS_NEIGHBOR_MGR_EVENT_UPDATED, static_cast<const uint8_t*>(data->mac),
                         static_cast<const TDisIpv6Data*>(entry->data), KnownMs(entry, now));
    }
    return KEX_E_OK;
  }
  if (self->entries.count >= DIS_NEIGHBOR_MGR_MAC_LIMIT) {
    if (!self->fullWarned) KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_StoreData", "too many neighbours; later ones ignored.");
    self->fullWarned = true;
    return KEX_E_IGNORED;
  }
  TDisNeighborEntry fresh{};
  fresh.data = DisIpv6Data_NewCP(data);
  fresh.firstTick = fresh.lastHeard = now;
  if (fresh.data == nullptr) return KEX_E_GENERIC;
  ListNode* node = TGenericList_Append(&self->entries, &fresh);
  if (node == nullptr) {
    TDisIpv6Data_Delete(fresh.data);
    return KEX_E_GENERIC;
  }
  char mac[KEX_MACADDR_TEXT_SIZE];
  MacAddr_WriteText(fresh.data->mac, mac);
  KEX_LOG(KEX_LOG_INFO, "TDisNeighborMgr_StoreData", "neighbour manager created a new entry; mac=[%s]", mac);
  DisMgrEvents_Raise(self, kEvents, DIS_NEIGHBOR_MGR_EVENT_CREATED, static_cast<const uint8_t*>(fresh.data->mac),
                     static_cast<const TDisIpv6Data*>(fresh.data), 0u);
  return KEX_E_OK;
}

}  // namespace

const TDisIpv6Data* TDisNeighborMgr_Query(const TDisNeighborMgr* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) return nullptr;
  const TDisNeighborEntry* entry = Find(self, mac);
  return entry != nullptr ? entry->data : nullptr;
}

bool TDisNeighborMgr_FindAddr(const TDisNeighborMgr* self, const TNetAddr* ip, uint8_t mac[6]) {
  if (self == nullptr || ip == nullptr || mac == nullptr || ip->type != KEX_NETADDR_IPV6) return false;
  for (ListNode* n = TList_First(&self->entries); n != nullptr; n = TList_Next(&self->entries, n)) {
    const TDisIpv6Data* data = TGenericList_Item<TDisNeighborEntry>(n)->data;
    for (int32_t i = 0; i < data->count; ++i) {
      if (TNetAddr_IsEqualIP(&data->addresses[i], ip) == 1) {
        std::memcpy(mac, data->mac, 6);
        return true;
      }
    }
  }
  return false;
}

namespace {

KEX_RESULT Place(TDisNeighborMgr* self, const uint8_t* mac, bool alone) {
  if (self == nullptr || mac == nullptr) return KEX_E_INVAL;
  TDisNeighborEntry* entry = Find(self, mac);
  if (entry == nullptr) return KEX_E_NOTFOUND;
  entry->placed = true;
  entry->alone = alone;
  entry->rechecking = false;
  entry->lost = false;
  return KEX_E_OK;
}

}  // namespace

KEX_RESULT TDisNeighborMgr_SetPlaced(TDisNeighborMgr* self, const uint8_t mac[6]) { return Place(self, mac, false); }

KEX_RESULT TDisNeighborMgr_SetAlone(TDisNeighborMgr* self, const uint8_t mac[6]) { return Place(self, mac, true); }

KEX_RESULT TDisNeighborMgr_ClearAllCache(TDisNeighborMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_ClearAllCache", "invalid argument.");
    return KEX_E_INVAL;
  }
  FreeEntries(self);
  self->fullWarned = false;
  self->tableGeneration = 0;  // the holder's reading is new to the emptied manager
  return KEX_E_OK;
}

void DisNeighborMgr_PacketEventCallback(const TDisData* data, void* context) {
  auto* self = static_cast<TDisNeighborMgr*>(context);
  if (self == nullptr || TDisData_Type(data) != DIS_DATA_TYPE_IPV6) return;
  TDisNeighborMgr_StoreData(self, static_cast<const TDisIpv6Data*>(data));
}
