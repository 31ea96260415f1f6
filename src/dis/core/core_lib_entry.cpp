// TDisCoreLib's device table work: entry creation (with the NBNS query and port
// scan of every new device, its scan in the class its evidence earns), entry
// deletion, notification of results, and MAC resolution by arping for results
// about IPs the table does not hold yet.
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/mac_addr.h"
#include "dis/core/core_lib.h"
#include "dis/core/core_lib_events.h"
#include "dis/core/core_lib_steps.h"
#include "dis/mgr/arping.h"
#include "dis/mgr/dis_data_arp.h"
#include "dis/mgr/mdns_mgr.h"
#include "dis/mgr/nbns_mgr.h"
#include "dis/mgr/port_scan_mgr.h"

namespace {

struct IpText {
  char text[KEX_NETADDR_TEXT_SIZE];
  explicit IpText(const TNetAddr* ip) { TNetAddr_WriteText(ip, text); }
};
struct MacText {
  char text[KEX_MACADDR_TEXT_SIZE];
  explicit MacText(const uint8_t* mac) { MacAddr_WriteText(mac, text); }
};

void DoRevokeRequest(TDisCoreLib* self, const TNetAddr* ip) {
  KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_DoRevokeRequest", "clear the all caches; ipaddr=[%s]", IpText(ip).text);
  DisCoreLib_RevokeStepsFor(self, ip);
}

void DoClearCache(TDisCoreLib* self, const TNetAddr* ip) {
  KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_DoClearCache", "clear the all caches; ipaddr=[%s]", IpText(ip).text);
  DisCoreLib_ForgetStepsFor(self, ip);
}

void StartProbes(TDisCoreLib* self, const TNetAddr* ip, const uint8_t* mac) {
  if (!self->probing) return;
  // NetBIOS names are asked over IPv4 only.
  if (ip->type == KEX_NETADDR_IPV4 && TDisNbnsMgr_StartRequest(self->nbnsMgr, ip) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_DoCreateEntry", "TDisCoreLib_DoNbnsRequest");
  }
  if (TDisPortScanMgr_StartScanAs(self->portScanMgr, ip, mac, TDisCoreLib_ScanClass(self, ip, mac)) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_DoCreateEntry", "TDisCoreLib_DoPortScan");
  }
  // A device the link's service query missed (it came later) is asked itself.
  if (TDisMdnsMgr_StartRequest(self->mdnsMgr, ip) == KEX_E_GENERIC) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_DoCreateEntry", "TDisMdnsMgr_StartRequest");
  }
}

// Addresses in the table that `mac` holds.
int32_t MacClaims(const TDisCoreLib* self, const uint8_t* mac) {
  int32_t claims = 0;
  const TDisNetAddrMap* map = &self->deviceTable.map;
  for (TDisNetAddrMapEntry* e = TDisNetAddrMap_Next(map, nullptr); e != nullptr; e = TDisNetAddrMap_Next(map, e)) {
    const auto* pair = static_cast<const TDisArpData*>(e->data);
    if (pair != nullptr && std::memcmp(pair->mac, mac, 6) == 0) ++claims;
  }
  return claims;
}

// A MAC that has just claimed too many addresses: every scan of its addresses goes last.
void DemoteGreedyMac(TDisCoreLib* self, const uint8_t* mac) {
  if (!self->probing || MacClaims(self, mac) <= DIS_CORELIB_SUSPECT_MAC_ADDRESSES) return;
  const TDisNetAddrMap* map = &self->deviceTable.map;
  for (TDisNetAddrMapEntry* e = TDisNetAddrMap_Next(map, nullptr); e != nullptr; e = TDisNetAddrMap_Next(map, e)) {
    const auto* pair = static_cast<const TDisArpData*>(e->data);
    if (pair != nullptr && std::memcmp(pair->mac, mac, 6) == 0)
      TDisPortScanMgr_SetClass(self->portScanMgr, &e->ip, DIS_PORTSCAN_CLASS_SUSPECT);
  }
}

// The device answered or spoke: its scan, if it runs, may move up.
void Vouch(TDisCoreLib* self, const TNetAddr* ip, const uint8_t* mac) {
  if (!TDisDeviceStanding_Vouch(&self->standing, ip) || !self->probing) return;
  TDisPortScanMgr_SetClass(self->portScanMgr, ip, TDisCoreLib_ScanClass(self, ip, mac));
}

ListNode* FindPendTask(TDisCoreLib* self, ListNode* request) {
  for (ListNode* node = TList_First(&self->pendTasks); node != nullptr; node = TList_Next(&self->pendTasks, node)) {
    if (TGenericList_Item<TDisCoreLibPendTask>(node)->request == request) return node;
  }
  return nullptr;
}

void DeletePendTask(TDisCoreLib* self, ListNode* node) {
  TDisCoreLibPendTask* task = TGenericList_Item<TDisCoreLibPendTask>(node);
  if (task->data != nullptr) TDisData_Delete(task->data);
  TGenericList_Remove(&self->pendTasks, node);
}

// Results that waited for the MAC of `ip` are told now, oldest first: once the
// address is in the table, later results go straight through, and a waiting one
// told after them would replace a newer record with an older one.
void FlushPendTasks(TDisCoreLib* self, const TNetAddr* ip) {
  for (;;) {
    ListNode* node = TList_First(&self->pendTasks);
    while (node != nullptr && TNetAddr_IsEqualIP(&TGenericList_Item<TDisCoreLibPendTask>(node)->ip, ip) != 1) {
      node = TList_Next(&self->pendTasks, node);
    }
    if (node == nullptr) return;
    // Taken out first: telling it may call back into the library.
    TDisCoreLibPendTask task = *TGenericList_Item<TDisCoreLibPendTask>(node);
    TGenericList_Remove(&self->pendTasks, node);
    if (task.request != nullptr) TDisArping_CancelRequest(self->arping, task.request);
    TDisCoreLib_Notify(self, &task.ip, task.data, task.success, task.kind, nullptr);
    if (task.data != nullptr) TDisData_Delete(task.data);
  }
}

}  // namespace

void TDisCoreLib_RaiseEvent(TDisCoreLib* self, int32_t event, const uint8_t* mac, const TNetAddr* ip,
                            const TDisData* data) {
  if (self->eventCallback != nullptr) self->eventCallback(event, mac, ip, data, self->eventContext);
}

void TDisCoreLib_SendCollectStatus(TDisCoreLib* self, int32_t status, const uint8_t* mac, const TNetAddr* ip,
                                   int32_t kind, const DisPortScanCollectStatus* extra) {
  if (self->statusCallback != nullptr) self->statusCallback(status, mac, ip, kind, extra, self->statusContext);
}

int32_t TDisCoreLib_ScanClass(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]) {
  if (self == nullptr || ip == nullptr) return DIS_PORTSCAN_CLASS_ORDINARY;
  const TDisDeviceStandingEntry standing = TDisDeviceStanding_Get(&self->standing, ip);
  if (standing.ownerChanges >= DIS_CORELIB_SUSPECT_OWNER_CHANGES ||
      (mac != nullptr && MacClaims(self, mac) > DIS_CORELIB_SUSPECT_MAC_ADDRESSES))
    return DIS_PORTSCAN_CLASS_SUSPECT;
  return standing.vouched ? DIS_PORTSCAN_CLASS_PREFERRED : DIS_PORTSCAN_CLASS_ORDINARY;
}

void TDisCoreLib_DoCreateEntry(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]) {
  TDisCoreLib_DoCreateEntryFrom(self, ip, mac, false);
}

void TDisCoreLib_DoCreateEntryFrom(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6], bool vouched) {
  if (self == nullptr || ip == nullptr || mac == nullptr) return;
  uint8_t known[6];
  const KEX_RESULT found = TDisDeviceTable_Lookup(&self->deviceTable, ip, known);
  if (found == KEX_E_OK && std::memcmp(known, mac, 6) == 0) {
    if (vouched) Vouch(self, ip, mac);
    return;
  }
  if (vouched) TDisDeviceStanding_Vouch(&self->standing, ip);
  if (found == KEX_E_OK) {
    const int32_t changes = TDisDeviceStanding_CountOwnerChange(&self->standing, ip);
    // An address claimed by one MAC after another (a flood of forged ARP) would
    // otherwise list a device for every claimant: from the change that makes it
    // suspect on, it keeps the owner already listed and the claims are only counted.
    if (changes >= DIS_CORELIB_SUSPECT_OWNER_CHANGES) {
      if (changes == DIS_CORELIB_SUSPECT_OWNER_CHANGES) {
        KEX_LOG(KEX_LOG_WARN, "TDisCoreLib_DoCreateEntry",
                "address claimed by another MAC again; later claims are not listed; ip=[%s] mac=[%s] listed=[%s]",
                IpText(ip).text, MacText(mac).text, MacText(known).text);
        if (self->probing) TDisPortScanMgr_SetClass(self->portScanMgr, ip, DIS_PORTSCAN_CLASS_SUSPECT);
      }
      return;
    }
    TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_DEVICE_LOST, known, ip, nullptr);
    TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_DEVICE_FOUND, mac, ip, nullptr);
    if (TDisDeviceTable_Store(&self->deviceTable, ip, mac) != KEX_E_OK) return;
    DoRevokeRequest(self, ip);
    DoClearCache(self, ip);
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_DoCreateEntry", "IP address updated; ip=[%s] mac=[%s] length=[%d]",
            IpText(ip).text, MacText(mac).text, TDisDeviceTable_Length(&self->deviceTable));
  } else if (found == KEX_E_NOTFOUND) {
    if (TDisDeviceTable_Store(&self->deviceTable, ip, mac) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_DoCreateEntry", "TDisDeviceTable_Insert");
      return;
    }
    TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_DEVICE_FOUND, mac, ip, nullptr);
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_DoCreateEntry", "device entry created; ip=[%s] mac=[%s] length=[%d]",
            IpText(ip).text, MacText(mac).text, TDisDeviceTable_Length(&self->deviceTable));
  } else {
    return;
  }
  FlushPendTasks(self, ip);
  StartProbes(self, ip, mac);
  DemoteGreedyMac(self, mac);
  if (ip->type == KEX_NETADDR_IPV4) TDisCoreLib_PlaceIpv6(self, ip, mac);
}

void TDisCoreLib_DoDeleteEntry(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]) {
  if (self == nullptr || ip == nullptr || mac == nullptr) return;
  if (TDisDeviceTable_Lookup(&self->deviceTable, ip, nullptr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_DoDeleteEntry", "ARP entry already removed. ignored.");
    return;
  }
  DoRevokeRequest(self, ip);
  DoClearCache(self, ip);
  TDisDeviceTable_Remove(&self->deviceTable, ip);
  TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_DEVICE_LOST, mac, ip, nullptr);
  KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_DoDeleteEntry", "device entry deleted; ip=[%s] mac=[%s] length=[%d]",
          IpText(ip).text, MacText(mac).text, TDisDeviceTable_Length(&self->deviceTable));
}

KEX_RESULT TDisCoreLib_Notify(TDisCoreLib* self, const TNetAddr* ip, const TDisData* data, bool success,
                              int32_t kind, const DisPortScanCollectStatus* extra) {
  if (self == nullptr || ip == nullptr) return KEX_E_INVAL;
  uint8_t mac[6];
  const KEX_RESULT found = TDisDeviceTable_Lookup(&self->deviceTable, ip, mac);
  if (found == KEX_E_NOTFOUND) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_Notify", "device entry not found.");
    return KEX_E_NOTFOUND;
  }
  if (found != KEX_E_OK) {
    TDisCoreLib_SendCollectStatus(self, DIS_COLLECT_STATUS_EVENT_FAILED, nullptr, ip, kind, extra);
    return KEX_E_GENERIC;
  }
  if (success && data != nullptr) {
    TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED, mac, ip, data);
  }
  // Any answer or announcement of its own shows a real device behind the address.
  if (success) Vouch(self, ip, mac);
  TDisCoreLib_SendCollectStatus(self, success ? DIS_COLLECT_STATUS_EVENT_DONE : DIS_COLLECT_STATUS_EVENT_FAILED, mac,
                                ip, kind, extra);
  return KEX_E_OK;
}

void TDisCoreLib_NotifyData(TDisCoreLib* self, const TNetAddr* ip, const TDisData* data, bool success, int32_t kind,
                            const DisPortScanCollectStatus* extra) {
  const KEX_RESULT result = TDisCoreLib_Notify(self, ip, data, success, kind, extra);
  if (result == KEX_E_NOTFOUND) {
    if (TDisCoreLib_DoResolveMacAddr(self, ip, data, success, kind) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_NotifyData", "TDisCoreLib_DoResolveMacAddr");
    }
  } else if (result != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_NotifyData", "TDisCoreLib_NotifyData");
  }
}

KEX_RESULT TDisCoreLib_DoResolveMacAddr(TDisCoreLib* self, const TNetAddr* ip, const TDisData* data, bool success,
                                        int32_t kind) {
  if (self == nullptr || ip == nullptr) return KEX_E_INVAL;
  TDisCoreLibPendTask task{};
  task.success = success;
  task.kind = kind;
  task.ip = *ip;
  if (success && data != nullptr) {
    task.data = DisData_NewCP(data);
    if (task.data == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_DoResolveMacAddr", "DisData_NewCP");
  }
  ListNode* node = (!success || data == nullptr || task.data != nullptr) ? TGenericList_Append(&self->pendTasks, &task)
                                                                          : nullptr;
  if (node != nullptr) {
    ListNode* request = TDisArping_SendRequest(self->arping, ip, DisCoreLib_ArpingCallback, self);
    if (request != nullptr) {
      TGenericList_Item<TDisCoreLibPendTask>(node)->request = request;
      KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_DoResolveMacAddr", "do arping to %s; remain=[%d]", IpText(ip).text,
              self->pendTasks.count);
      return KEX_E_OK;
    }
    DeletePendTask(self, node);
  } else if (task.data != nullptr) {
    TDisData_Delete(task.data);
  }
  TDisCoreLib_SendCollectStatus(self, DIS_COLLECT_STATUS_EVENT_FAILED, nullptr, ip, kind, nullptr);
  return KEX_E_GENERIC;
}

void DisCoreLib_ArpingCallback(int32_t result, const TNetAddr* target, const uint8_t* mac, ListNode* handle,
                               void* context) {
  auto* self = static_cast<TDisCoreLib*>(context);
  ListNode* node = FindPendTask(self, handle);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisCoreLib_ArpingCallback", "pend task not found.");
    return;
  }
  if (result == DIS_ARPING_RESULT_RESOLVED && mac != nullptr) {
    // This request ends with its callback; the results waiting for the address
    // (this one among them) are told in the order they came.
    TGenericList_Item<TDisCoreLibPendTask>(node)->request = nullptr;
    const TNetAddr ip = TGenericList_Item<TDisCoreLibPendTask>(node)->ip;
    TDisCoreLib_DoCreateEntryFrom(self, &ip, mac, true);
    FlushPendTasks(self, &ip);
    return;
  }
  // Take the task out first: the callback below may call back into the library.
  TDisCoreLibPendTask task = *TGenericList_Item<TDisCoreLibPendTask>(node);
  TGenericList_Remove(&self->pendTasks, node);
  TDisCoreLib_SendCollectStatus(self, DIS_COLLECT_STATUS_EVENT_FAILED, nullptr, target != nullptr ? target : &task.ip,
                                task.kind, nullptr);
  if (task.data != nullptr) TDisData_Delete(task.data);
}

void TDisCoreLib_CancelPendTasks(TDisCoreLib* self) {
  if (self == nullptr || !self->pendTasksReady) return;
  while (ListNode* node = TList_First(&self->pendTasks)) {
    TDisCoreLibPendTask* task = TGenericList_Item<TDisCoreLibPendTask>(node);
    if (task->request != nullptr) TDisArping_CancelRequest(self->arping, task->request);
    DeletePendTask(self, node);
  }
}
