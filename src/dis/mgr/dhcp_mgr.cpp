// TDisDhcpMgr: listening, the ARP look-up of each request, the IP-keyed cache and
// the pending list with its retry timer.
#include "dis/mgr/dhcp_mgr.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dis/base/kex_log.h"
#include "dis/mgr/local_network.h"
#include "dis/mgr/mgr_cache.h"
#include "dis/mgr/mgr_listen.h"

namespace {

// Events are raised only by a store, under its name.
const TDisMgrEventNames kEvents = {"TDisDhcpMgr_SetEventCallback", "invalid argument.", "TDisDhcpMgr_StoreData",
                                   "callback function is not set.", nullptr};
// The first record cached for an IP stays until its entry is cleared.
const TDisMgrStoreRule kStore = {"TDisDhcpMgr_StoreData", "DHCP manager created a new entry.", true, nullptr,
                                 DIS_DHCP_MGR_EVENT_CREATED, DIS_DHCP_MGR_EVENT_CREATED};

const TDisMgrListenNames kListen = {"TDisDhcpMgr_StartListenPacket", "TDisDhcpMgr_StopListenPacket",
                                    "invalid argument.", "DHCP manager already listening packet.",
                                    "DHCP manager not listening packet.", "TDisDhcpMgr_Delete",
                                    "DHCP manager listening packet. force quit."};

TDisDhcpPendingItem* ItemOf(ListNode* node) { return TGenericList_Item<TDisDhcpPendingItem>(node); }

void RemovePending(TDisDhcpMgr* self, ListNode* node) {
  TDisDhcpPendingItem* item = ItemOf(node);
  if (item->data != nullptr) TDisDhcpData_Delete(item->data);
  TGenericList_Remove(&self->pending, node);
  if (self->pending.count < self->pendingLimit) self->pendingLimitLogged = false;
}

void ClearPending(TDisDhcpMgr* self) {
  while (TList_First(&self->pending) != nullptr) RemovePending(self, TList_First(&self->pending));
}

void StopQueryTimer(TDisDhcpMgr* self) {
  if (self->queryTimer != nullptr) TDisTimer_CancelTimer(self->base->timer, self->queryTimer);
  self->queryTimer = nullptr;
}

KEX_RESULT StartQueryTimer(TDisDhcpMgr* self) {
  if (self->queryTimer != nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_StartQueryTimer", "DHCP manager already started query timer. ignored.");
    return KEX_E_OK;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_StartQueryTimer", "DHCP manager starts the query timer.");
  self->queryTimer = TDisTimer_StartTimer(self->base->timer, self->queryPeriod, DisDhcpMgr_AuditTimerCallback, self);
  if (self->queryTimer == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDhcpMgr_StartQueryTimer", "TDisTimer_StartTimer");
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_StartQueryTimer", "DHCP manager started query timer");
  return KEX_E_OK;
}

// A second request from a MAC replaces what was pending for it.
void RemovePendingOfMac(TDisDhcpMgr* self, const uint8_t* mac) {
  int32_t removed = 0;
  ListNode* node = TList_First(&self->pending);
  while (node != nullptr) {
    ListNode* next = TList_Next(&self->pending, node);
    if (std::memcmp(ItemOf(node)->data->mac, mac, 6) == 0) {
      KEX_LOG(KEX_LOG_INFO, "DisDhcpMgr_PacketEventCallback",
              "DHCP query task removed; %02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
              mac[5]);
      RemovePending(self, node);
      ++removed;
    }
    node = next;
  }
  if (removed == 0) return;
  KEX_LOG(KEX_LOG_INFO, "DisDhcpMgr_PacketEventCallback", "DHCP manager updated the query task list. remain=[%d]",
          self->pending.count);
  if (self->pending.count == 0) {
    StopQueryTimer(self);
    KEX_LOG(KEX_LOG_INFO, "DisDhcpMgr_PacketEventCallback", "DHCP query task is cleared. query timer stopped.");
  }
}

KEX_RESULT TDisDhcpMgr_DoPendData(TDisDhcpMgr* self, const TDisDhcpData* data) {
  if (self->pending.count >= self->pendingLimit) {
    if (!self->pendingLimitLogged) {
      KEX_LOG(KEX_LOG_WARN, "TDisDhcpMgr_DoPendData", "pending list is full; limit=[%d]", self->pendingLimit);
      self->pendingLimitLogged = true;
    }
    return KEX_E_GENERIC;
  }
  TDisDhcpPendingItem item{DisDhcpData_NewCP(data), 0, self->maxRetry};
  if (item.data == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDhcpMgr_DoPendData", "DisDhcpData_NewCP");
    return KEX_E_NOMEM;
  }
  ListNode* node = TGenericList_Append(&self->pending, &item);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDhcpMgr_DoPendData", "TGenericList_Append");
    TDisDhcpData_Delete(item.data);
    return KEX_E_NOMEM;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_DoPendData", "DHCP manager query tasks remain=[%d]", self->pending.count);
  // Normally the first item starts the timer; a timer that failed to restart
  // earlier is started again by the next item.
  if (self->pending.count == 1 || self->queryTimer == nullptr) {
    if (StartQueryTimer(self) != KEX_E_OK) {
      RemovePending(self, node);
      return KEX_E_GENERIC;
    }
  }
  return KEX_E_OK;
}

}  // namespace

const char* DisDhcpMgrEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_DHCP_MGR_EVENT_CREATED"};
  return Kex_EnumName(kNames, 1, event, "DIS_DHCP_MGR_EVENT_<Unknown>");
}

TDisDhcpMgr* DisDhcpMgr_New(TDisBase* base, TDisPacketListener* listener, TDisArpMgr* arpMgr) {
  if (base == nullptr || base->timer == nullptr || listener == nullptr || arpMgr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisDhcpMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisDhcpMgr*>(std::calloc(1, sizeof(TDisDhcpMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisDhcpMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->listener = listener;
  self->arpMgr = arpMgr;
  self->queryPeriod = DIS_DHCP_MGR_QUERY_PERIOD;
  self->maxRetry = DIS_DHCP_MGR_MAX_RETRY;
  self->pendingLimit = DIS_DHCP_MGR_PENDING_LIMIT;
  if (!TDisNetAddrMap_Initialize(&self->cache)) {
    KEX_LOG(KEX_LOG_ERROR, "DisDhcpMgr_New", "TDisNetAddrMap_Initialize");
    std::free(self);
    return nullptr;
  }
  if (!TGenericList_Initialize(&self->pending, sizeof(TDisDhcpPendingItem))) {
    KEX_LOG(KEX_LOG_ERROR, "DisDhcpMgr_New", "TGenericList_Initialize");
    TDisNetAddrMap_Finalize(&self->cache);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisDhcpMgr_Delete(TDisDhcpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpMgr_Delete", "invalid argument.");
    return;
  }
  DisMgrListen_EndForDelete(self, kListen);
  StopQueryTimer(self);
  ClearPending(self);
  TGenericList_Finalize(&self->pending);
  TDisNetAddrMap_Finalize(&self->cache);
  std::free(self);
}

KEX_RESULT TDisDhcpMgr_SetEventCallback(TDisDhcpMgr* self, TDisDhcpMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisDhcpMgr_SetNetAddrInfo(TDisDhcpMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask) {
  return DisMgr_SetNetAddrInfo(self, localAddr, subnetMask, "TDisDhcpMgr_SetNetAddrInfo");
}

KEX_RESULT TDisDhcpMgr_StartListenPacket(TDisDhcpMgr* self) {
  // Requests are matched against the local network: it must be known first.
  if (self != nullptr && !self->hasNetAddrInfo) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpMgr_StartListenPacket",
            "Local address and Subnet Mask must be set by calling TDisDhcpMgr_SetNetAddrInfo");
    return KEX_E_ILLSTAT;
  }
  return DisMgrListen_Start(self, kListen, DIS_PACKET_LISTENER_TYPE_DHCP, DisDhcpMgr_PacketEventCallback);
}

KEX_RESULT TDisDhcpMgr_StopListenPacket(TDisDhcpMgr* self) { return DisMgrListen_Stop(self, kListen); }

KEX_RESULT TDisDhcpMgr_SetQueryPeriod(TDisDhcpMgr* self, int32_t period) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpMgr_SetQueryPeriod", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (period <= 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpMgr_SetQueryPeriod", "invalid query period; in_period=[%d]", period);
    return KEX_E_INVAL;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_SetQueryPeriod", "query timer period changed; [%d]->[%d]", self->queryPeriod,
          period);
  self->queryPeriod = period;
  if (self->queryTimer == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_SetQueryPeriod", "Pending timer not active.");
    return KEX_E_OK;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_SetQueryPeriod", "schedule query timer.");
  if (TDisTimer_ScheduleTimer(self->base->timer, self->queryTimer, period) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDhcpMgr_SetQueryPeriod", "TDisTimer_ScheduleTimer");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisDhcpMgr_SetQueryMaxRetry(TDisDhcpMgr* self, int32_t maxRetry) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpMgr_SetQueryMaxRetry", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (maxRetry < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpMgr_SetQueryMaxRetry", "invalid retry count.");
    return KEX_E_INVAL;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_SetQueryMaxRetry", "Pending timer max retry changed; [%d]->[%d]",
          self->maxRetry, maxRetry);
  self->maxRetry = maxRetry;
  return KEX_E_OK;
}

KEX_RESULT TDisDhcpMgr_ClearCache(TDisDhcpMgr* self, const TNetAddr* ip) {
  return DisMgrCache_Clear(self != nullptr ? &self->cache : nullptr, ip, "TDisDhcpMgr_ClearCache");
}

KEX_RESULT TDisDhcpMgr_ClearAllCache(TDisDhcpMgr* self) {
  return DisMgrCache_ClearAll(self != nullptr ? &self->cache : nullptr, "TDisDhcpMgr_ClearAllCache");
}

int32_t TDisDhcpMgr_PendingCount(const TDisDhcpMgr* self) { return self != nullptr ? self->pending.count : 0; }

KEX_RESULT TDisDhcpMgr_StoreData(TDisDhcpMgr* self, const TDisDhcpData* data, const TNetAddr* ip) {
  return DisMgrCache_StoreData(self, kStore, kEvents, ip, data);
}

KEX_RESULT TDisDhcpMgr_DoQuery(TDisDhcpMgr* self, const TDisDhcpData* data, const TGenericList* arpRecords) {
  if (self == nullptr || data == nullptr || arpRecords == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDhcpMgr_DoQuery", "invalid argument.");
    return KEX_E_INVAL;
  }
  // The addresses are copied first: an event's callback may change the ARP table.
  std::vector<TNetAddr> ips;
  ips.reserve(static_cast<size_t>(arpRecords->count));
  for (ListNode* node = TList_First(arpRecords); node != nullptr; node = TList_Next(arpRecords, node)) {
    ips.push_back(TGenericList_Item<TDisArpRecord>(node)->ip);
  }
  for (const TNetAddr& ip : ips) {
    if (!DisMgr_IsLocalNetwork(&ip, &self->localAddr, &self->subnetMask)) {
      KEX_LOG(KEX_LOG_INFO, "TDisDhcpMgr_DoQuery", "DHCP data is not local network data. ignored.");
      return KEX_E_IGNORED;
    }
    if (TDisDhcpMgr_StoreData(self, data, &ip) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "TDisDhcpMgr_DoQuery", "TDisDhcpMgr_StoreData");
      return KEX_E_GENERIC;
    }
  }
  return KEX_E_OK;
}

void DisDhcpMgr_PacketEventCallback(const TDisData* data, void* context) {
  auto* self = static_cast<TDisDhcpMgr*>(context);
  if (self == nullptr || data == nullptr || data->type != DIS_DATA_TYPE_DHCP) return;
  auto* dhcp = static_cast<const TDisDhcpData*>(data);
  RemovePendingOfMac(self, dhcp->mac);
  const TGenericList* records = nullptr;
  KEX_RESULT rc = TDisArpMgr_QueryAddr(self->arpMgr, dhcp->mac, &records);
  if (rc == KEX_E_OK) {
    TDisDhcpMgr_DoQuery(self, dhcp, records);
  } else if (rc == KEX_E_NOTFOUND) {
    if (self->maxRetry >= 1) {
      KEX_LOG(KEX_LOG_INFO, "DisDhcpMgr_PacketEventCallback",
              "IP address not resolved. add a DHCP data to the pending list.");
      TDisDhcpMgr_DoPendData(self, dhcp);
    } else {
      KEX_LOG(KEX_LOG_INFO, "DisDhcpMgr_PacketEventCallback", "Max retry=[%d]. ignored.", self->maxRetry);
    }
  } else {
    KEX_LOG(KEX_LOG_ERROR, "DisDhcpMgr_PacketEventCallback", "TDisArpMgr_QueryAddr");
  }
}

void DisDhcpMgr_AuditTimerCallback(TTimerHandle, void* data) {
  auto* self = static_cast<TDisDhcpMgr*>(data);
  self->queryTimer = nullptr;  // one-shot: the entry is gone after this call
  ListNode* node = TList_First(&self->pending);
  while (node != nullptr) {
    ListNode* next = TList_Next(&self->pending, node);
    TDisDhcpPendingItem* item = ItemOf(node);
    const TGenericList* records = nullptr;
    KEX_RESULT rc = TDisArpMgr_QueryAddr(self->arpMgr, item->data->mac, &records);
    if (rc == KEX_E_OK) {
      TDisDhcpMgr_DoQuery(self, item->data, records);
      RemovePending(self, node);
    } else if (rc == KEX_E_NOTFOUND) {
      if (item->retry < item->maxRetry) {
        ++item->retry;
      } else {
        KEX_LOG(KEX_LOG_INFO, "DisDhcpMgr_AuditTimerCallback", "Max retry over. Pending info deleted.");
        RemovePending(self, node);
      }
    } else {
      KEX_LOG(KEX_LOG_ERROR, "DisDhcpMgr_AuditTimerCallback", "TDisArpMgr_QueryAddr");
    }
    node = next;
  }
  KEX_LOG(KEX_LOG_INFO, "DisDhcpMgr_AuditTimerCallback", "DHCP query task remains=[%d]", self->pending.count);
  if (self->pending.count > 0) StartQueryTimer(self);
}
