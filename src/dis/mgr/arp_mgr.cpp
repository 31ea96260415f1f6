// TDisArpMgr: settings, listening, storing sightings in the ARP table, and the
// audit (timer, pass, probes and their outcomes).
#include "dis/mgr/arp_mgr.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/mgr/mgr_events.h"
#include "dis/mgr/mgr_listen.h"
#include "dis/base/mac_addr.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/mgr/dis_data_arp.h"
#include "dis/mgr/local_network.h"

namespace {

const char* BoolText(bool value) { return value ? "kex_true" : "kex_false"; }

TDisArpAuditTask* TaskOf(ListNode* node) { return TGenericList_Item<TDisArpAuditTask>(node); }

const TDisMgrEventNames kEvents = {"TDisArpMgr_SetEventCallback", "invalid argument.", "TDisArpMgr_SendEvent",
                                   "callback function is not set.", nullptr};

void SendEvent(TDisArpMgr* self, int32_t event, const TNetAddr* ip, const uint8_t* mac) {
  DisMgrEvents_Raise(self, kEvents, event, ip, mac);
}

const TDisMgrListenNames kListen = {"TDisArpMgr_StartListenPacket", "TDisArpMgr_StopListenPacket",
                                    "invalid argument.", "ARP manager already listening packet.",
                                    "ARP manager not listening packet.", "TDisArpMgr_Delete",
                                    "ARP manager listening packet. force quit."};

// Listening needs the NIC and the local network first.
bool ReadyToListen(const TDisArpMgr* self) {
  if (self->nicId == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_StartListenPacket", "NIC ID must be set by calling TDisArpMgr_SetNicID");
    return false;
  }
  if (!self->hasLocalAddr || !self->hasSubnetMask) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_StartListenPacket",
            "Local address and Subnet Mask must be set by calling TDisArpMgr_SetNetAddrInfo");
    return false;
  }
  return true;
}

void SetAuditEnabled(TDisArpMgr* self, bool enabled) {
  KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_SetAuditEnabled", "Audit state changed; [%s]->[%s]",
          BoolText(self->auditEnabled), BoolText(enabled));
  self->auditEnabled = enabled;
}

void CancelAuditTasks(TDisArpMgr* self) {
  for (ListNode* node = TList_First(&self->auditTasks); node != nullptr;
       node = TList_Next(&self->auditTasks, node)) {
    TDisArpAuditTask_CancelTask(TaskOf(node));
  }
  TGenericList_MakeEmpty(&self->auditTasks);
}

KEX_RESULT TDisArpMgr_StartAuditTimer(TDisArpMgr* self) {
  if (self->auditTimer != nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_StartAuditTimer", "Audit timer is active. ignored.");
    return KEX_E_OK;
  }
  self->auditTimer = TDisTimer_StartTimer(self->base->timer, self->auditPeriod, DisArpMgr_AuditTimerCallback, self);
  if (self->auditTimer == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpMgr_StartAuditTimer", "TDisTimer_StartTimer");
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_StartAuditTimer", "Audit timer started; period=[%d]", self->auditPeriod);
  return KEX_E_OK;
}

// A pass that cannot go on (its probes cancelled) leaves an enabled audit idle
// unless the timer is armed again here.
void RestartAuditIfIdle(TDisArpMgr* self) {
  if (self->auditEnabled && self->auditTimer == nullptr && self->auditTasks.count == 0) {
    TDisArpMgr_StartAuditTimer(self);
  }
}

KEX_RESULT TDisArpMgr_DoAuditTask(TDisArpMgr* self, const uint8_t mac[6], const TNetAddr* ip) {
  TDisArpAuditTask task;
  if (!TDisArpAuditTask_Initialize(&task, self->base->arp, self->localMac, &self->localAddr, mac, ip,
                                   DisArpMgr_AuditTaskCallback, self)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpMgr_DoAuditTask", "TDisArpAuditTask_Initialize");
    return KEX_E_GENERIC;
  }
  ListNode* node = TGenericList_Append(&self->auditTasks, &task);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpMgr_DoAuditTask", "TGenericList_Append");
    return KEX_E_NOMEM;
  }
  if (TDisArpAuditTask_StartTask(TaskOf(node), node, self->nicId) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpMgr_DoAuditTask", "TDisArpAuditTask_StartTask");
    TGenericList_Remove(&self->auditTasks, node);
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

void LogRecordDeleted(const uint8_t* mac, const TNetAddr* ip) {
  char macText[KEX_MACADDR_TEXT_SIZE];
  char ipText[KEX_NETADDR_TEXT_SIZE];
  MacAddr_WriteText(mac, macText);
  if (TNetAddr_WriteText(ip, ipText) < 0) ipText[0] = '\0';
  KEX_LOG(KEX_LOG_INFO, "DisArpMgr_AuditTaskCallback", "Entry record deleted: MAC=[%s] IP=[%s]", macText, ipText);
}

}  // namespace

const char* DisArpMgrEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_ARP_MGR_EVENT_CREATED", "DIS_ARP_MGR_EVENT_DELETED"};
  return Kex_EnumName(kNames, 2, event, "DIS_ARP_MGR_EVENTS");
}

TDisArpMgr* DisArpMgr_New(TDisBase* base, TDisPacketListener* listener) {
  if (base == nullptr || base->timer == nullptr || base->arp == nullptr || listener == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisArpMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisArpMgr*>(std::calloc(1, sizeof(TDisArpMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisArpMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->listener = listener;
  self->auditTTL = DIS_ARP_MGR_AUDIT_TTL;
  self->auditPeriod = DIS_ARP_MGR_AUDIT_PERIOD;
  if (!TGenericList_Initialize(&self->auditTasks, sizeof(TDisArpAuditTask))) {
    KEX_LOG(KEX_LOG_ERROR, "DisArpMgr_New", "TGenericList_Initialize");
    std::free(self);
    return nullptr;
  }
  if (!TDisArpTable_Initialize(&self->table)) {
    KEX_LOG(KEX_LOG_ERROR, "DisArpMgr_New", "TDisArpTable_Initialize");
    TGenericList_Finalize(&self->auditTasks);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisArpMgr_Delete(TDisArpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_Delete", "invalid argument.");
    return;
  }
  DisMgrListen_EndForDelete(self, kListen);
  if (self->auditTimer != nullptr) TDisTimer_CancelTimer(self->base->timer, self->auditTimer);
  self->auditTimer = nullptr;
  CancelAuditTasks(self);
  TGenericList_Finalize(&self->auditTasks);
  TDisArpTable_Finalize(&self->table);
  if (self->nicId != nullptr) TString_Delete(self->nicId);
  std::free(self);
}

KEX_RESULT TDisArpMgr_SetEventCallback(TDisArpMgr* self, TDisArpMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisArpMgr_SetMacAddr(TDisArpMgr* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_SetMacAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(self->localMac, mac, 6);
  self->hasLocalMac = true;
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_SetNicID(TDisArpMgr* self, const TString* nicId) {
  if (self == nullptr || nicId == nullptr || nicId->data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_SetNicID", "invalid argument.");
    return KEX_E_INVAL;
  }
  uint8_t mac8[8] = {0};
  if (kexDeviceGetMacAddrPeer(nicId->data, mac8) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpMgr_SetNicID", "kexGetDeviceMacAddrPeer");
    return KEX_E_GENERIC;
  }
  TString* copy = String_NewTS(nicId);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpMgr_SetNicID", "String_NewTS");
    return KEX_E_GENERIC;
  }
  TDisArpMgr_SetMacAddr(self, mac8);
  if (self->nicId != nullptr) TString_Delete(self->nicId);
  self->nicId = copy;
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_SetLocalAddr(TDisArpMgr* self, const TNetAddr* localAddr) {
  if (self == nullptr || localAddr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_SetLocalAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!TNetAddr_Initialize(&self->localAddr, localAddr)) return KEX_E_INVAL;
  self->hasLocalAddr = true;
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_SetSubnetMask(TDisArpMgr* self, const TNetAddr* subnetMask) {
  if (self == nullptr || subnetMask == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_SetSubnetMask", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!TNetAddr_Initialize(&self->subnetMask, subnetMask)) return KEX_E_INVAL;
  self->hasSubnetMask = true;
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_SetNetAddrInfo(TDisArpMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask) {
  KEX_RESULT rc = TDisArpMgr_SetLocalAddr(self, localAddr);
  if (rc != KEX_E_OK) return rc;
  return TDisArpMgr_SetSubnetMask(self, subnetMask);
}

KEX_RESULT TDisArpMgr_SetAuditTTL(TDisArpMgr* self, int32_t ttl) {
  if (self == nullptr || ttl < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_SetAuditTTL", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (ttl != self->auditTTL) {
    KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_SetAuditTTL", "Audit TTL changed; [%d]->[%d]", self->auditTTL, ttl);
    self->auditTTL = ttl;
  } else {
    KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_SetAuditTTL", "Audit TTL not changed; [%d]", ttl);
  }
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_SetAuditPeriod(TDisArpMgr* self, int32_t period) {
  if (self == nullptr || period < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_SetAuditPeriod", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (period == self->auditPeriod) {
    KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_SetAuditPeriod", "Audit period not changed; [%d]", period);
    return KEX_E_OK;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_SetAuditPeriod", "Audit period changed; [%d]->[%d]", self->auditPeriod, period);
  self->auditPeriod = period;
  if (self->auditTimer != nullptr &&
      TDisTimer_ScheduleTimer(self->base->timer, self->auditTimer, period) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpMgr_SetAuditPeriod", "TDisTimer_ScheduleTimer");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_StartListenPacket(TDisArpMgr* self) {
  if (self != nullptr && !ReadyToListen(self)) return KEX_E_ILLSTAT;
  return DisMgrListen_Start(self, kListen, DIS_PACKET_LISTENER_TYPE_ARP, DisArpMgr_PacketEventCallback);
}

KEX_RESULT TDisArpMgr_StopListenPacket(TDisArpMgr* self) { return DisMgrListen_Stop(self, kListen); }

KEX_RESULT TDisArpMgr_EnableAudit(TDisArpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_EnableAudit", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->auditEnabled) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_EnableAudit", "Audit is already enabed.");
    return KEX_E_ILLSTAT;
  }
  KEX_RESULT rc = TDisArpMgr_StartAuditTimer(self);
  if (rc != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpMgr_EnableAudit", "TDisArpMgr_StartAuditTimer");
    return rc;
  }
  SetAuditEnabled(self, true);
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_DisableAudit(TDisArpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_DisableAudit", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!self->auditEnabled) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_DisableAudit", "Audit is not enabed.");
    return KEX_E_ILLSTAT;
  }
  if (self->auditTimer != nullptr) {
    TDisTimer_CancelTimer(self->base->timer, self->auditTimer);
    self->auditTimer = nullptr;
    CancelAuditTasks(self);
    KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_DisableAudit", "Audit timer stopped;");
  } else {
    // A pass is running: its probes finish, and no timer follows them.
    KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_DisableAudit", "Audit timer is not active. ignored.");
  }
  SetAuditEnabled(self, false);
  return KEX_E_OK;
}

bool TDisArpMgr_GetAuditEnabled(const TDisArpMgr* self) { return self != nullptr && self->auditEnabled; }

KEX_RESULT TDisArpMgr_QueryAddr(TDisArpMgr* self, const uint8_t mac[6], const TGenericList** records) {
  if (self == nullptr || mac == nullptr || records == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_QueryAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisArpTableEntry* entry = TDisArpTable_Find(&self->table, mac);
  if (entry == nullptr) return KEX_E_NOTFOUND;
  *records = &entry->records;
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_ClearArpTable(TDisArpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_ClearArpTable", "invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_ClearArpTable", "clear all entries.");
  CancelAuditTasks(self);
  TDisArpTable_RemoveAll(&self->table);
  RestartAuditIfIdle(self);
  return KEX_E_OK;
}

KEX_RESULT TDisArpMgr_StoreData(TDisArpMgr* self, const TNetAddr* ip, const uint8_t mac[6], uint32_t now) {
  if (self == nullptr || ip == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpMgr_StoreData", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisArpTableEntry* entry = TDisArpTable_Find(&self->table, mac);
  bool inserted = false;
  if (entry == nullptr) {
    entry = TDisArpTable_Insert(&self->table, mac);
    if (entry == nullptr) return KEX_E_GENERIC;
    inserted = true;
  } else {
    TDisArpRecord* record = TDisArpTableEntry_FindRecord(entry, ip);
    if (record != nullptr) {
      record->lastSeen = now;
      return KEX_E_OK;
    }
    // A full entry drops the sighting quietly (its bound was logged once).
    if (!TDisArpTable_CanAddRecord(&self->table, entry)) return KEX_E_GENERIC;
    KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_StoreData", "ARP entry record not found. address conflict detected.");
  }
  if (TDisArpTable_AddRecord(&self->table, entry, ip, now) == nullptr) {
    if (inserted) TDisArpTable_RemoveEntry(&self->table, entry);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisArpMgr_StoreData", "ARP record added; len=[%d] ip=[%d.%d.%d.%d] timestamp=[%d]",
          entry->records.count, ip->address[0], ip->address[1], ip->address[2], ip->address[3],
          static_cast<int32_t>(now));
  const TNetAddr eventIp = *ip;
  uint8_t eventMac[6];
  std::memcpy(eventMac, mac, 6);
  SendEvent(self, DIS_ARP_MGR_EVENT_CREATED, &eventIp, eventMac);
  return KEX_E_OK;
}

void DisArpMgr_PacketEventCallback(const TDisData* data, void* context) {
  auto* self = static_cast<TDisArpMgr*>(context);
  if (self == nullptr || data == nullptr || data->type != DIS_DATA_TYPE_ARP) return;
  auto* arp = static_cast<const TDisArpData*>(data);
  if (arp->ip.type != KEX_NETADDR_IPV4) {
    KEX_LOG(KEX_LOG_WARN, "DisArpMgr_PacketEventCallback", "supported IPv4 only");
    return;
  }
  const uint8_t* a = arp->ip.address;
  if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return;  // a host still probing for its address
  if (!DisMgr_IsLocalNetwork(&arp->ip, &self->localAddr, &self->subnetMask)) return;
  TDisArpMgr_StoreData(self, &arp->ip, arp->mac, kexGetTickCountPeer());
}

void DisArpMgr_AuditTimerCallback(TTimerHandle, void* data) {
  auto* self = static_cast<TDisArpMgr*>(data);
  KEX_LOG(KEX_LOG_INFO, "DisArpMgr_AuditTimerCallback", "Audit timer expired.");
  self->auditTimer = nullptr;  // one-shot: the entry is gone after this call
  if (!self->auditEnabled) return;
  const uint32_t now = kexGetTickCountPeer();
  for (TDisArpTableEntry* entry = TDisArpTable_Next(&self->table, nullptr); entry != nullptr;
       entry = TDisArpTable_Next(&self->table, entry)) {
    for (ListNode* node = TList_First(&entry->records); node != nullptr; node = TList_Next(&entry->records, node)) {
      const TDisArpRecord* record = TGenericList_Item<TDisArpRecord>(node);
      if (static_cast<int32_t>(now - record->lastSeen) < self->auditTTL) continue;  // fresh
      if (TDisArpMgr_DoAuditTask(self, entry->mac, &record->ip) != KEX_E_OK) {
        KEX_LOG(KEX_LOG_ERROR, "DisArpMgr_AuditTimerCallback", "TDisArpMgr_DoAuditTask");
      }
    }
  }
  if (self->auditTasks.count > 0) {
    KEX_LOG(KEX_LOG_INFO, "DisArpMgr_AuditTimerCallback",
            "Audit tasks started. Audit timer starts after all tasks done; remain=[%d]", self->auditTasks.count);
  } else {
    KEX_LOG(KEX_LOG_INFO, "DisArpMgr_AuditTimerCallback", "Audit tasks not started. Start the audit timer.");
    TDisArpMgr_StartAuditTimer(self);
  }
}

void DisArpMgr_AuditTaskCallback(int32_t result, TDisArpAuditTask* task, void* context) {
  auto* self = static_cast<TDisArpMgr*>(context);
  if (self == nullptr || task == nullptr) return;
  uint8_t mac[6];
  std::memcpy(mac, task->targetMac, 6);
  const TNetAddr ip = task->targetIp;
  // The probe leaves the list before any event, so that the event's callback
  // may clear the table or stop the audit.
  TGenericList_Remove(&self->auditTasks, task->handle);

  bool deleted = false;
  TDisArpTableEntry* entry = TDisArpTable_Find(&self->table, mac);
  TDisArpRecord* record = TDisArpTableEntry_FindRecord(entry, &ip);
  if (record != nullptr && result == DIS_ARP_AUDIT_RESULT_ALIVE) {
    record->lastSeen = kexGetTickCountPeer();
  } else if (record != nullptr && result == DIS_ARP_AUDIT_RESULT_DEAD) {
    TDisArpTable_RemoveRecord(&self->table, entry, &ip);
    LogRecordDeleted(mac, &ip);
    if (entry->records.count == 0) {
      KEX_LOG(KEX_LOG_INFO, "DisArpMgr_AuditTaskCallback", "ARP table entry becomes empty. delete the entry.");
      TDisArpTable_RemoveEntry(&self->table, entry);
    }
    deleted = true;
  }
  if (deleted) SendEvent(self, DIS_ARP_MGR_EVENT_DELETED, &ip, mac);
  // After the pass's last probe the next pass follows one period later, unless
  // the audit was disabled meanwhile.
  RestartAuditIfIdle(self);
}
