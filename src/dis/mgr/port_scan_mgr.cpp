// TDisPortScanMgr: settings (mode, NIC, local addresses, port list), one scan
// task per device, and the per-port, finished and failed events.
#include "dis/mgr/port_scan_mgr.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/mgr/mgr_events.h"
#include "dis/mgr/mgr_tasks.h"

namespace {

const char* const kEventNames[] = {"DIS_PORTSCAN_MGR_EVENT_DONE", "DIS_PORTSCAN_MGR_EVENT_FAILED",
                                   "DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED"};

TDisPortScanMgrTask* TaskOf(const ListNode* node) { return static_cast<TDisPortScanMgrTask*>(node->item); }

TDisPortScanMgrTask* FindTask(const TDisPortScanMgr* self, const TNetAddr* ip) {
  for (ListNode* node = TList_First(&self->tasks); node != nullptr; node = TList_Next(&self->tasks, node)) {
    if (TNetAddr_IsEqualIP(&TaskOf(node)->targetAddr, ip) == 1) return TaskOf(node);
  }
  return nullptr;
}

int32_t CountSuspects(const TDisPortScanMgr* self, bool started) {
  int32_t n = 0;
  for (ListNode* node = TList_First(&self->tasks); node != nullptr; node = TList_Next(&self->tasks, node)) {
    const TDisPortScanMgrTask* task = TaskOf(node);
    if (task->cls == DIS_PORTSCAN_CLASS_SUSPECT && task->started == started) ++n;
  }
  return n;
}

bool MayStart(const TDisPortScanMgr* self, const TDisPortScanMgrTask* task) {
  return task->cls != DIS_PORTSCAN_CLASS_SUSPECT || CountSuspects(self, true) < DIS_PORTSCAN_SUSPECT_ACTIVE;
}

void RemoveTask(TDisPortScanMgr* self, TDisPortScanMgrTask* task);

const TDisMgrEventNames kEvents = {"TDisPortScanMgr_SetEventCallback", "invalid argument.",
                                   "TDisPortScanMgr_RaiseEvent", "callback function is not set", nullptr};

void RaiseEvent(TDisPortScanMgr* self, int32_t event, const TNetAddr* ip, const TDisPortState* state,
                const TDisPortScanData* data) {
  DisMgrEvents_Raise(self, kEvents, event, ip, state, data);
}

// Starts the waiting scans that may start now, oldest first.
void AdmitWaiting(TDisPortScanMgr* self) {
  ListNode* node = TList_First(&self->tasks);
  while (node != nullptr) {
    ListNode* next = TList_Next(&self->tasks, node);
    TDisPortScanMgrTask* task = TaskOf(node);
    if (!task->started && MayStart(self, task) && TDisPortScanMgrTask_Start(task) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgr_StartTask", "TDisPortScanMgrTask_DoPortScan");
      const TNetAddr ip = task->targetAddr;
      RemoveTask(self, task);
      RaiseEvent(self, DIS_PORTSCAN_MGR_EVENT_FAILED, &ip, nullptr, nullptr);
      return;  // the list may have changed under the callback; the next end admits again
    }
    node = next;
  }
}

void RemoveTask(TDisPortScanMgr* self, TDisPortScanMgrTask* task) {
  if (task->node != nullptr) {
    TList_Remove(&self->tasks, task->node);
    task->node = nullptr;
  }
  TDisPortScanMgrTask_Delete(task);
}

const TNetAddr* TaskIp(const void* task) { return &static_cast<const TDisPortScanMgrTask*>(task)->targetAddr; }

// A revoked suspect that was probing frees a place: waiting scans are admitted
// once the revoke is logged.
bool RevokeTask(void* mgr, void* item) {
  auto* task = static_cast<TDisPortScanMgrTask*>(item);
  const bool wasSuspect = task->cls == DIS_PORTSCAN_CLASS_SUSPECT && task->started;
  RemoveTask(static_cast<TDisPortScanMgr*>(mgr), task);
  return wasSuspect;
}

void AdmitAfterRevoke(void* mgr) { AdmitWaiting(static_cast<TDisPortScanMgr*>(mgr)); }

const TDisMgrTaskRule kTasks = {"TDisPortScanMgr_RevokeRequest", "TDisPortScanMgr_CancelAllTask",
                                "portscan manager task remains=[%d]", TaskIp, RevokeTask, AdmitAfterRevoke};

// DisPortScanMgr_TaskEventCallback: a port's state is passed on; at the end of
// a scan the task leaves the list before the event and is deleted after it.
void TaskEventCallback(TDisPortScanMgrTask* task, int32_t event, const TDisPortState* state,
                       const TDisPortScanData* data, void* mgr) {
  auto* self = static_cast<TDisPortScanMgr*>(mgr);
  const TNetAddr ip = task->targetAddr;
  if (event == DIS_PORTSCAN_MGR_TASK_PORT_SCANNED) {
    RaiseEvent(self, DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, &ip, state, nullptr);
    return;
  }
  if (task->node != nullptr) {
    TList_Remove(&self->tasks, task->node);
    task->node = nullptr;
  }
  if (event == DIS_PORTSCAN_MGR_TASK_DONE) {
    RaiseEvent(self, DIS_PORTSCAN_MGR_EVENT_DONE, &ip, nullptr, data);
  } else {
    RaiseEvent(self, DIS_PORTSCAN_MGR_EVENT_FAILED, &ip, nullptr, nullptr);
  }
  TDisPortScanMgrTask_Delete(task);
  KEX_LOG(KEX_LOG_INFO, "DisPortScanMgr_TaskEventCallback", "portscan manager task remains=[%d]", self->tasks.count);
  AdmitWaiting(self);
}

}  // namespace

const char* DisPortScanMgrEvent_Name(int32_t event) {
  return Kex_EnumName(kEventNames, 3, event, "DIS_PORTSCAN_MGR_EVENTS_<Unknown>");
}

TDisPortScanMgr* DisPortScanMgr_New(TDisBase* base) {
  if (base == nullptr || base->portScanner == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisPortScanMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisPortScanMgr*>(std::calloc(1, sizeof(TDisPortScanMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisPortScanMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->mode = DIS_PORTSCAN_MODE_SYNSCAN;
  self->deviceInFlight = DIS_PORTSCAN_DEVICE_IN_FLIGHT;
  // Every probe of the holder's engines draws on the one budget.
  TDisPortScanner_SetProbeBudget(base->portScanner, &base->probeBudget);
  if (!TString_Initialize(&self->nicId, nullptr, 0) || !TIntList_Initialize(&self->ports) ||
      !TList_Initialize(&self->tasks)) {
    TString_Finalize(&self->nicId);
    TIntList_Finalize(&self->ports);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisPortScanMgr_Delete(TDisPortScanMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_Delete", "invalid argument.");
    return;
  }
  TDisPortScanMgr_CancelAllTask(self);
  TList_Finalize(&self->tasks);
  TIntList_Finalize(&self->ports);
  TString_Finalize(&self->nicId);
  std::free(self);
}

KEX_RESULT TDisPortScanMgr_SetEventCallback(TDisPortScanMgr* self, TDisPortScanMgrEventCallback callback,
                                            void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisPortScanMgr_UpdateLocalMacAddr(TDisPortScanMgr* self, const char* nicId) {
  if (self == nullptr || nicId == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_UpdateLocalMacAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  uint8_t mac8[8] = {};
  if (kexDeviceGetMacAddrPeer(nicId, mac8) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgr_UpdateLocalMacAddr", "kexDeviceGetMacAddrPeer");
    return KEX_E_GENERIC;
  }
  std::memcpy(self->localMac, mac8, 6);
  self->hasLocalMac = true;
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgr_SetNicID(TDisPortScanMgr* self, const char* nicId) {
  if (self == nullptr || nicId == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetNicID", "invalid arguemnt");
    return KEX_E_INVAL;
  }
  // The MAC is looked up first: a NIC that is not there leaves the previous values.
  if (TDisPortScanMgr_UpdateLocalMacAddr(self, nicId) != KEX_E_OK) return KEX_E_GENERIC;
  if (!TString_SetCS(&self->nicId, nicId)) return KEX_E_NOMEM;
  self->hasNicId = true;
  KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_SetNicID", "NIC ID updated; nicid=[%s]", self->nicId.data);
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgr_SetLocalAddr(TDisPortScanMgr* self, const TNetAddr* addr) {
  if (self == nullptr || addr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetLocalAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (addr->type != KEX_NETADDR_IPV4 && addr->type != KEX_NETADDR_IPV6) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetLocalAddr", "invalid address.");
    return KEX_E_INVAL;
  }
  self->localAddr = *addr;
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgr_SetScanMode(TDisPortScanMgr* self, int32_t mode) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetScanMode", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (mode != DIS_PORTSCAN_MODE_TCPSCAN && mode != DIS_PORTSCAN_MODE_SYNSCAN) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetScanMode", "invalid portscan mode.");
    return KEX_E_INVAL;
  }
  if (mode == self->mode) {
    KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_SetScanMode", "portscan mode not changed; [%s]", DisPortScanMode_Name(mode));
  } else {
    KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_SetScanMode", "portscan mode changed; [%s]->[%s]",
            DisPortScanMode_Name(self->mode), DisPortScanMode_Name(mode));
    self->mode = mode;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgr_SetPortList(TDisPortScanMgr* self, const TIntList* ports) {
  if (self == nullptr || ports == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetPortList", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (TList_First(ports) == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetPortList", "port list is empty.");
    return KEX_E_INVAL;
  }
  TGenericList_MakeEmpty(&self->ports);
  for (ListNode* n = TList_First(ports); n != nullptr; n = TList_Next(ports, n)) {
    const int32_t port = TIntList_GetValue(ports, n);
    if (port < 1 || port > 65535) {
      KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetPortList", "invalid port number; port=[%d]", port);
      continue;
    }
    if (TIntList_Append(&self->ports, port) == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgr_SetPortList", "TIntList_Append");
      return KEX_E_NOMEM;
    }
  }
  KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_SetPortList", "port list updated; len=[%d]", self->ports.count);
  return KEX_E_OK;
}

// TDisPortScanMgr_StartTask: a new task on the manager's settings, scanning its first port.
static KEX_RESULT StartTask(TDisPortScanMgr* self, const TNetAddr* ip, const uint8_t* mac, int32_t cls) {
  if (TList_First(&self->ports) == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_StartTask", "port list is empty.");
    return KEX_E_ILLSTAT;
  }
  // SYN probes are IPv4 frames: a device with IPv6 alone is scanned by connecting.
  const int32_t mode = ip->type == KEX_NETADDR_IPV6 ? DIS_PORTSCAN_MODE_TCPSCAN : self->mode;
  TDisPortScanMgrTask* task = DisPortScanMgrTask_New(
      self->base->portScanner, mode, self->hasNicId ? &self->nicId : nullptr,
      self->hasLocalMac ? self->localMac : nullptr, &self->localAddr, ip, mac, &self->ports, TaskEventCallback, self);
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgr_StartTask", "TDisPortScanMgrTask_Initialize");
    return KEX_E_GENERIC;
  }
  task->cls = cls;
  task->inFlightCap = self->deviceInFlight;
  task->factory = self->factory;
  task->factoryContext = self->factoryContext;
  task->node = TList_InsertAfter(&self->tasks, task);
  if (task->node == nullptr || (MayStart(self, task) && TDisPortScanMgrTask_Start(task) != KEX_E_OK)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgr_StartTask", "TDisPortScanMgrTask_DoPortScan");
    RemoveTask(self, task);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_StartTask", "portscan mgr task remains=[%d]", self->tasks.count);
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgr_StartScan(TDisPortScanMgr* self, const TNetAddr* ip, const uint8_t* mac) {
  return TDisPortScanMgr_StartScanAs(self, ip, mac, DIS_PORTSCAN_CLASS_ORDINARY);
}

KEX_RESULT TDisPortScanMgr_StartScanAs(TDisPortScanMgr* self, const TNetAddr* ip, const uint8_t* mac, int32_t cls) {
  if (self == nullptr || ip == nullptr || (ip->type != KEX_NETADDR_IPV4 && ip->type != KEX_NETADDR_IPV6) ||
      cls < 0 || cls >= DIS_PORTSCAN_CLASS_COUNT) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_StartScan", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (FindTask(self, ip) != nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_StartScan", "portscan task is pending. ignored.");
    return TDisPortScanMgr_SetClass(self, ip, cls);
  }
  if (cls == DIS_PORTSCAN_CLASS_SUSPECT) {
    // A flood of forged addresses would write this for every one: once per filling.
    const bool full = CountSuspects(self, false) >= DIS_PORTSCAN_SUSPECT_WAITING;
    if (full && !self->suspectsFullLogged)
      KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_StartScan", "too many suspect addresses waiting. ignored.");
    self->suspectsFullLogged = full;
    if (full) return KEX_E_GENERIC;
  }
  if (StartTask(self, ip, mac, cls) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgr_StartScan", "TDisPortScanMgr_StartTask");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgr_SetClass(TDisPortScanMgr* self, const TNetAddr* ip, int32_t cls) {
  if (self == nullptr || ip == nullptr || cls < 0 || cls >= DIS_PORTSCAN_CLASS_COUNT) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetClass", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisPortScanMgrTask* task = FindTask(self, ip);
  if (task == nullptr) return KEX_E_NOTFOUND;
  if (task->cls == cls) return KEX_E_OK;
  KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_SetClass", "portscan class changed; [%s]->[%s]",
          DisPortScanClass_Name(task->cls), DisPortScanClass_Name(cls));
  TDisPortScanMgrTask_SetClass(task, cls);
  AdmitWaiting(self);
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgr_SetDeviceInFlight(TDisPortScanMgr* self, int32_t probes) {
  if (self == nullptr || probes < 1 || probes > DIS_PORTSCAN_DEVICE_IN_FLIGHT) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_SetDeviceInFlight", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->deviceInFlight = probes;
  return KEX_E_OK;
}

void TDisPortScanMgr_SetScannerFactoryForTest(TDisPortScanMgr* self, TDisPortScannerFactory factory, void* context) {
  if (self == nullptr) return;
  self->factory = factory;
  self->factoryContext = context;
}

KEX_RESULT TDisPortScanMgr_RevokeRequest(TDisPortScanMgr* self, const TNetAddr* ip) {
  return DisMgrTasks_Revoke(self, self != nullptr ? &self->tasks : nullptr, kTasks, ip);
}

KEX_RESULT TDisPortScanMgr_CancelAllTask(TDisPortScanMgr* self) {
  return DisMgrTasks_CancelAll(self, self != nullptr ? &self->tasks : nullptr, kTasks);
}

KEX_RESULT TDisPortScanMgr_ClearCache(TDisPortScanMgr* self, const TNetAddr* ip) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_ClearCache", "invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_ClearCache", "entry not found. ignored.");
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgr_ClearAllCache(TDisPortScanMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgr_ClearAllCache", "invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisPortScanMgr_ClearAllCache", "clear all entries.");
  return KEX_E_OK;
}
