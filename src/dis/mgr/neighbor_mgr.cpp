// TDisNeighborMgr: per-MAC IPv6 addresses from the segment's ICMPv6, the
// kernel's neighbour table and the answers to the all-nodes echo; the tick that
// sends the echoes, reads the table and offers the unplaced MACs.
#include "dis/mgr/neighbor_mgr.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/mac_addr.h"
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

// How long the entry has been known at `now` (the clock wraps; an entry made
// after `now` was taken counts as new).
uint32_t KnownMs(const TDisNeighborEntry* entry, uint32_t now) {
  const int32_t age = static_cast<int32_t>(now - entry->firstTick);
  return age > 0 ? static_cast<uint32_t>(age) : 0;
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
  static const uint8_t kNoMac[6] = {};
  if (std::memcmp(self->localMac, kNoMac, 6) == 0) self->echoesDue = 0;  // a link without neighbours (loopback)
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

void ReadTable(TDisNeighborMgr* self, uint32_t now) {
  if (self->tableRead && now - self->tableTick < static_cast<uint32_t>(DIS_NEIGHBOR_MGR_TABLE_MS)) return;
  self->tableRead = true;
  self->tableTick = now;
  std::vector<TKexNeighbor> table(KEX_NEIGHBOR_TABLE_LIMIT);
  const int count = kexNeighborTablePeer(self->nicId.data, table.data(), KEX_NEIGHBOR_TABLE_LIMIT);
  if (count < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_ReadTable", "the kernel's neighbour table could not be read.");
    return;
  }
  for (int i = 0; i < count; ++i) {
    TDisIpv6Data* data = DisIpv6Data_New(table[i].mac);
    if (data == nullptr) return;
    data->router = table[i].router;
    if (TDisIpv6Data_AddAddr(data, &table[i].addr) == KEX_E_OK) TDisNeighborMgr_StoreData(self, data);
    TDisIpv6Data_Delete(data);
  }
}

// Offers every MAC known for the settle time and not placed. The MACs are
// taken first: the owner's reaction may change the entries.
void OfferUnplaced(TDisNeighborMgr* self, uint32_t now) {
  struct Mac {
    uint8_t bytes[6];
  };
  std::vector<Mac> due;
  for (ListNode* n = TList_First(&self->entries); n != nullptr; n = TList_Next(&self->entries, n)) {
    const auto* entry = TGenericList_Item<TDisNeighborEntry>(n);
    if (!entry->placed && KnownMs(entry, now) >= static_cast<uint32_t>(DIS_NEIGHBOR_MGR_SETTLE_MS)) {
      Mac mac;
      std::memcpy(mac.bytes, entry->data->mac, 6);
      due.push_back(mac);
    }
  }
  for (const Mac& mac : due) {
    const TDisNeighborEntry* entry = Find(self, mac.bytes);
    if (entry == nullptr || entry->placed) continue;
    DisMgrEvents_Raise(self, kEvents, DIS_NEIGHBOR_MGR_EVENT_UNPLACED, static_cast<const uint8_t*>(mac.bytes),
                       static_cast<const TDisIpv6Data*>(entry->data), KnownMs(entry, now));
  }
}

}  // namespace

const char* DisNeighborMgrEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_NEIGHBOR_MGR_EVENT_CREATED", "DIS_NEIGHBOR_MGR_EVENT_UPDATED",
                                       "DIS_NEIGHBOR_MGR_EVENT_UNPLACED"};
  return Kex_EnumName(kNames, 3, event, "DIS_NEIGHBOR_MGR_EVENT_<Unknown>");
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

void TDisNeighborMgr_Progress(TDisNeighborMgr* self, uint32_t now) {
  if (self == nullptr || !self->hasNicId) return;
  SendEchoes(self, now);
  ReadTable(self, now);
  OfferUnplaced(self, now);
}

KEX_RESULT TDisNeighborMgr_StoreData(TDisNeighborMgr* self, const TDisIpv6Data* data) {
  if (self == nullptr || data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_StoreData", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->hasNicId && std::memcmp(data->mac, self->localMac, 6) == 0) return KEX_E_IGNORED;
  TDisNeighborEntry* entry = Find(self, data->mac);
  if (entry != nullptr) {
    bool changed = false;
    if (TDisIpv6Data_Merge(entry->data, data, &changed) != KEX_E_OK) return KEX_E_GENERIC;
    if (changed) {
      DisMgrEvents_Raise(self, kEvents, DIS_NEIGHBOR_MGR_EVENT_UPDATED, static_cast<const uint8_t*>(data->mac),
                         static_cast<const TDisIpv6Data*>(entry->data), KnownMs(entry, kexGetTickCountPeer()));
    }
    return KEX_E_OK;
  }
  if (self->entries.count >= DIS_NEIGHBOR_MGR_MAC_LIMIT) {
    if (!self->fullWarned) KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_StoreData", "too many neighbours; later ones ignored.");
    self->fullWarned = true;
    return KEX_E_IGNORED;
  }
  TDisNeighborEntry fresh{DisIpv6Data_NewCP(data), kexGetTickCountPeer(), false};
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

const TDisIpv6Data* TDisNeighborMgr_Query(const TDisNeighborMgr* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) return nullptr;
  const TDisNeighborEntry* entry = Find(self, mac);
  return entry != nullptr ? entry->data : nullptr;
}

KEX_RESULT TDisNeighborMgr_SetPlaced(TDisNeighborMgr* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) return KEX_E_INVAL;
  TDisNeighborEntry* entry = Find(self, mac);
  if (entry == nullptr) return KEX_E_NOTFOUND;
  entry->placed = true;
  return KEX_E_OK;
}

KEX_RESULT TDisNeighborMgr_ClearAllCache(TDisNeighborMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborMgr_ClearAllCache", "invalid argument.");
    return KEX_E_INVAL;
  }
  FreeEntries(self);
  self->fullWarned = false;
  return KEX_E_OK;
}

void DisNeighborMgr_PacketEventCallback(const TDisData* data, void* context) {
  auto* self = static_cast<TDisNeighborMgr*>(context);
  if (self == nullptr || TDisData_Type(data) != DIS_DATA_TYPE_IPV6) return;
  TDisNeighborMgr_StoreData(self, static_cast<const TDisIpv6Data*>(data));
}
