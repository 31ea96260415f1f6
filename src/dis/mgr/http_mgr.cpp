// TDisHttpMgr: the task list of page fetches, the IP-keyed cache of their
// records and the created / updated / failed events.
#include "dis/mgr/http_mgr.h"

#include <cstdlib>

#include "dis/base/kex_log.h"
#include "dis/mgr/http_mgr_task.h"
#include "dis/mgr/mgr_cache.h"
#include "dis/mgr/mgr_tasks.h"

namespace {

const char* const kEventNames[] = {"DIS_HTTP_MGR_EVENT_CREATED", "DIS_HTTP_MGR_EVENT_UPDATED",
                                   "DIS_HTTP_MGR_EVENT_FAILED"};

bool IsIpAddr(const TNetAddr* ip) {
  return ip != nullptr && (ip->type == KEX_NETADDR_IPV4 || ip->type == KEX_NETADDR_IPV6);
}

// Unlinks the task from the manager's list (when still linked).
void Unlink(TDisHttpMgr* self, TDisHttpMgrTask* task) {
  if (task->node == nullptr) return;
  TList_Remove(&self->tasks, task->node);
  task->node = nullptr;
}

const TNetAddr* TaskIp(const void* task) { return &static_cast<const TDisHttpMgrTask*>(task)->ip; }

bool RemoveTask(void* mgr, void* task) {
  Unlink(static_cast<TDisHttpMgr*>(mgr), static_cast<TDisHttpMgrTask*>(task));
  TDisHttpMgrTask_Delete(static_cast<TDisHttpMgrTask*>(task));
  return false;
}

const TDisMgrEventNames kEvents = {"TDisHttpMgr_SetEventCallback", "invalid argument.", "TDisHttpMgr_RaiseEvent",
                                   "callback function is not set.", DisHttpMgrEvent_Name};
const TDisMgrStoreRule kStore = {"TDisHttpMgr_StoreData", nullptr, false, nullptr, DIS_HTTP_MGR_EVENT_CREATED,
                                 DIS_HTTP_MGR_EVENT_UPDATED};
const TDisMgrTaskRule kTasks = {"TDisHttpMgr_RevokeRequest", "TDisHttpMgr_CancelAllRequest",
                                "HTTP manager task revoked; remain=[%d]", TaskIp, RemoveTask, nullptr};

// The end of a task: store and raise, then delete the task. The task is off
// the list before any event, so a callback that revokes or cancels cannot
// reach it.
void DisHttpMgr_TaskEventCallback(TDisHttpMgrTask* task, int32_t result, const TDisHttpData* data, void* mgr) {
  auto* self = static_cast<TDisHttpMgr*>(mgr);
  Unlink(self, task);
  const TNetAddr ip = task->ip;
  const bool stored = result == DIS_HTTP_MGR_TASK_SUCCEEDED && data != nullptr &&
                      TDisHttpMgr_StoreData(self, &ip, data) == KEX_E_OK;
  if (!stored) DisMgrEvents_Raise(self, kEvents, DIS_HTTP_MGR_EVENT_FAILED, &ip, nullptr);
  TDisHttpMgrTask_Delete(task);
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgr_TaskEventCallback", "HTTP manager task remains=[%d]", self->tasks.count);
}

}  // namespace

const char* DisHttpMgrEvent_Name(int32_t event) {
  return Kex_EnumName(kEventNames, 3, event, "DIS_HTTP_MGR_EVENTS_<Unknown>");
}

TDisHttpMgr* DisHttpMgr_New(TDisBase* base) {
  if (base == nullptr || base->http == nullptr || base->markupLangParser == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisHttpMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisHttpMgr*>(std::calloc(1, sizeof(TDisHttpMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisHttpMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  if (!TList_Initialize(&self->tasks) || !TDisNetAddrMap_Initialize(&self->cache)) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgr_New", "TDisNetAddrMap_Initialize");
    TList_Finalize(&self->tasks);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisHttpMgr_Delete(TDisHttpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpMgr_Delete", "invalid argument.");
    return;
  }
  TDisHttpMgr_CancelAllRequest(self);
  TDisNetAddrMap_Finalize(&self->cache);
  TList_Finalize(&self->tasks);
  std::free(self);
}

KEX_RESULT TDisHttpMgr_SetEventCallback(TDisHttpMgr* self, TDisHttpMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisHttpMgr_StartRequest(TDisHttpMgr* self, const TNetAddr* ip, uint16_t port) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpMgr_StartRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!IsIpAddr(ip)) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpMgr_StartRequest", "invalid remote_addr");
    return KEX_E_INVAL;
  }
  TDisHttpMgrTask* task = DisHttpMgrTask_New(self->base->http, self->base->markupLangParser, ip, port,
                                             DisHttpMgr_TaskEventCallback, self);
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttpMgr_StartRequest", "DisHttpMgrTask_New");
    return KEX_E_GENERIC;
  }
  task->node = TList_InsertAfter(&self->tasks, task);
  if (task->node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttpMgr_StartRequest", "TList_InsertAfter");
    TDisHttpMgrTask_Delete(task);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisHttpMgr_StartRequest", "HTTP manager send to HTTP request; addr=[%d.%d.%d.%d] port=[%d]",
          ip->address[0], ip->address[1], ip->address[2], ip->address[3], port);
  if (TDisHttpMgrTask_StartTask(task) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttpMgr_StartRequest", "TDisHttpMgrTask_StartTask");
    Unlink(self, task);
    TDisHttpMgrTask_Delete(task);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisHttpMgr_StartRequest", "HTTP mananger started a task; remain=[%d]", self->tasks.count);
  return KEX_E_OK;
}

KEX_RESULT TDisHttpMgr_RevokeRequest(TDisHttpMgr* self, const TNetAddr* ip) {
  return DisMgrTasks_Revoke(self, self != nullptr ? &self->tasks : nullptr, kTasks, ip);
}

KEX_RESULT TDisHttpMgr_CancelAllRequest(TDisHttpMgr* self) {
  return DisMgrTasks_CancelAll(self, self != nullptr ? &self->tasks : nullptr, kTasks);
}

KEX_RESULT TDisHttpMgr_ClearCache(TDisHttpMgr* self, const TNetAddr* ip) {
  return DisMgrCache_Clear(self != nullptr ? &self->cache : nullptr, ip, "TDisHttpMgr_ClearCache");
}

KEX_RESULT TDisHttpMgr_ClearAllCache(TDisHttpMgr* self) {
  return DisMgrCache_ClearAll(self != nullptr ? &self->cache : nullptr, "TDisHttpMgr_ClearAllCache");
}

KEX_RESULT TDisHttpMgr_StoreData(TDisHttpMgr* self, const TNetAddr* ip, const TDisHttpData* data) {
  return DisMgrCache_StoreData(self, kStore, kEvents, ip, data);
}
