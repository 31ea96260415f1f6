// TDisNbnsMgr: node-status query tasks, the IP-keyed cache of their records and
// the created / updated / failed events.
#include "dis/mgr/nbns_mgr.h"

#include <cstdlib>

#include "dis/base/kex_log.h"
#include "dis/mgr/mgr_cache.h"
#include "dis/mgr/mgr_tasks.h"

namespace {

const char* const kEventNames[] = {"DIS_NBNS_MGR_EVENT_CREATED", "DIS_NBNS_MGR_EVENT_UPDATED",
                                   "DIS_NBNS_MGR_EVENT_FAILED"};

bool IsIpAddr(const TNetAddr* ip) {
  return ip != nullptr && (ip->type == KEX_NETADDR_IPV4 || ip->type == KEX_NETADDR_IPV6);
}

void TaskDelete(TDisNbnsMgrTask* task) {
  if (task->handle != nullptr) {
    TDisNbns_CancelRequest(task->base->nbns, task->handle);
    task->handle = nullptr;
    KEX_LOG(KEX_LOG_INFO, "TDisNbnsMgrTask_Delete", "NBNS request canceled.");
  }
  if (task->msg != nullptr) TNbnsMessage_Delete(task->msg);
  std::free(task);
}

void Unlink(TDisNbnsMgr* self, TDisNbnsMgrTask* task) {
  if (task->node == nullptr) return;
  TList_Remove(&self->tasks, task->node);
  task->node = nullptr;
}

const TNetAddr* TaskIp(const void* task) { return &static_cast<const TDisNbnsMgrTask*>(task)->ip; }

bool RemoveTask(void* mgr, void* task) {
  Unlink(static_cast<TDisNbnsMgr*>(mgr), static_cast<TDisNbnsMgrTask*>(task));
  TaskDelete(static_cast<TDisNbnsMgrTask*>(task));
  return false;
}

const TDisMgrEventNames kEvents = {"TDisNbnsMgr_SetEventCallback", "invalid argument.", "TDisNbnsMgr_RaiseEvent",
                                   "callback function is not set.", DisNbnsMgrEvent_Name};
const TDisMgrStoreRule kStore = {"TDisNbnsMgr_StoreData", nullptr, false, nullptr, DIS_NBNS_MGR_EVENT_CREATED,
                                 DIS_NBNS_MGR_EVENT_UPDATED};
const TDisMgrTaskRule kTasks = {"TDisNbnsMgr_RevokeRequest", "TDisNbnsMgr_CancelAllRequest",
                                "NBNS manager task revoked; remain=[%d]", TaskIp, RemoveTask, nullptr};

// The end of a task: the task is off the list before any event, then deleted.
void DisNbnsMgr_TaskEventCallback(TDisNbnsMgrTask* task, const TDisNbnsData* data, void* mgr) {
  auto* self = static_cast<TDisNbnsMgr*>(mgr);
  Unlink(self, task);
  const TNetAddr ip = task->ip;
  if (data == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "DisNbnsMgr_TaskEventCallback", "NbnsData is nil.");
    DisMgrEvents_Raise(self, kEvents, DIS_NBNS_MGR_EVENT_FAILED, &ip, nullptr);
  } else if (TDisNbnsMgr_StoreData(self, &ip, data) != KEX_E_OK) {
    DisMgrEvents_Raise(self, kEvents, DIS_NBNS_MGR_EVENT_FAILED, &ip, nullptr);
  }
  TaskDelete(task);
  KEX_LOG(KEX_LOG_INFO, "DisNbnsMgr_TaskEventCallback", "NBNS manager task remains=[%d]", self->tasks.count);
}

TDisNbnsData* MakeNbnsData(TNbnsMessage* msg) {
  TNetAddr source{};
  if (TNbnsMessage_GetRemoteAddr(msg, &source) != KEX_E_OK) return nullptr;
  return DisNbnsData_New(&source, TNbnsMessage_GetHostName(msg), TNbnsMessage_GetWorkGroup(msg));
}

}  // namespace

void DisNbnsMgrTask_NbnsEventCallback(TNbnsMessage* msg, ListNode* /*handle*/, int32_t failure, void* data) {
  auto* task = static_cast<TDisNbnsMgrTask*>(data);
  if (task == nullptr) return;
  task->handle = nullptr;  // the engine has let go of it
  TDisNbnsData* record = nullptr;
  if (failure != 0 || msg == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "DisNbnsMgrTask_NbnsEventCallback", "NBNS message failed.");
  } else if (TNbnsMessage_GetNumberOfNames(msg) == 0) {
    KEX_LOG(KEX_LOG_INFO, "DisNbnsMgrTask_NbnsEventCallback", "NumberOfNames is zero.");
  } else {
    record = MakeNbnsData(msg);
    if (record == nullptr) KEX_LOG(KEX_LOG_ERROR, "DisNbnsMgrTask_NbnsEventCallback", "DisNbnsMgrTask_MakeNbnsData");
  }
  if (task->completion != nullptr) task->completion(task, record, task->mgr);
  if (record != nullptr) TDisNbnsData_Delete(record);
}

const char* DisNbnsMgrEvent_Name(int32_t event) {
  return Kex_EnumName(kEventNames, 3, event, "DIS_NBNS_MGR_EVENTS_<Unknown>");
}

TDisNbnsMgr* DisNbnsMgr_New(TDisBase* base) {
  if (base == nullptr || base->nbns == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisNbnsMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisNbnsMgr*>(std::calloc(1, sizeof(TDisNbnsMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisNbnsMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  if (!TList_Initialize(&self->tasks) || !TDisNetAddrMap_Initialize(&self->cache)) {
    KEX_LOG(KEX_LOG_ERROR, "DisNbnsMgr_New", "TDisNetAddrMap_Initialize");
    TList_Finalize(&self->tasks);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisNbnsMgr_Delete(TDisNbnsMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsMgr_Delete", "invalid argument.");
    return;
  }
  TDisNbnsMgr_CancelAllRequest(self);
  TDisNetAddrMap_Finalize(&self->cache);
  TList_Finalize(&self->tasks);
  std::free(self);
}

KEX_RESULT TDisNbnsMgr_SetEventCallback(TDisNbnsMgr* self, TDisNbnsMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisNbnsMgr_SetLocalAddrInfo(TDisNbnsMgr* self, const TNetAddr* addr) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsMgr_SetLocalAddrInfo", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!IsIpAddr(addr)) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsMgr_SetLocalAddrInfo", "invalid address.");
    return KEX_E_INVAL;
  }
  self->localAddr = *addr;
  return KEX_E_OK;
}

KEX_RESULT TDisNbnsMgr_StartRequest(TDisNbnsMgr* self, const TNetAddr* ip) {
  if (self == nullptr || !IsIpAddr(ip)) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbnsMgr_StartRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  auto* task = static_cast<TDisNbnsMgrTask*>(std::calloc(1, sizeof(TDisNbnsMgrTask)));
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TDisNbnsMgr_StartRequest", "memory shortage.");
    return KEX_E_NOMEM;
  }
  task->base = self->base;
  task->completion = DisNbnsMgr_TaskEventCallback;
  task->mgr = self;
  task->ip = *ip;
  task->node = TList_InsertAfter(&self->tasks, task);
  if (task->node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisNbnsMgr_StartRequest", "TList_InsertAfter");
    TaskDelete(task);
    return KEX_E_GENERIC;
  }
  // TDisNbnsMgrTask_StartTask: the query, from the local address when one is set.
  const TNetAddr* local = nullptr;
  if (IsIpAddr(&self->localAddr)) {
    local = &self->localAddr;
  } else {
    KEX_LOG(KEX_LOG_INFO, "TDisNbnsMgrTask_StartTask", "local address is not set.");
  }
  task->msg = NbnsMessage_New(ip, local);
  if (task->msg == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisNbnsMgrTask_StartTask", "NbnsMessage_New");
  } else {
    task->handle = TDisNbns_SendRequest(self->base->nbns, task->msg, DisNbnsMgrTask_NbnsEventCallback, task);
    if (task->handle == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisNbnsMgrTask_StartTask", "TDisNbns_SendRequest");
  }
  if (task->handle == nullptr) {
    Unlink(self, task);
    TaskDelete(task);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisNbnsMgr_StartRequest", "NBNS manager task started; remain=[%d]", self->tasks.count);
  return KEX_E_OK;
}

KEX_RESULT TDisNbnsMgr_RevokeRequest(TDisNbnsMgr* self, const TNetAddr* ip) {
  return DisMgrTasks_Revoke(self, self != nullptr ? &self->tasks : nullptr, kTasks, ip);
}

KEX_RESULT TDisNbnsMgr_CancelAllRequest(TDisNbnsMgr* self) {
  return DisMgrTasks_CancelAll(self, self != nullptr ? &self->tasks : nullptr, kTasks);
}

KEX_RESULT TDisNbnsMgr_ClearCache(TDisNbnsMgr* self, const TNetAddr* ip) {
  return DisMgrCache_Clear(self != nullptr ? &self->cache : nullptr, ip, "TDisNbnsMgr_ClearCache");
}

KEX_RESULT TDisNbnsMgr_ClearAllCache(TDisNbnsMgr* self) {
  return DisMgrCache_ClearAll(self != nullptr ? &self->cache : nullptr, "TDisNbnsMgr_ClearAllCache");
}

KEX_RESULT TDisNbnsMgr_StoreData(TDisNbnsMgr* self, const TNetAddr* ip, const TDisNbnsData* data) {
  return DisMgrCache_StoreData(self, kStore, kEvents, ip, data);
}
