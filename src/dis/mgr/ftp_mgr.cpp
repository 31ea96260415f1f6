// TDisFtpMgr: the task list with revoke and cancel, the event names and the
// argument checks of the clear operations.
#include "dis/mgr/ftp_mgr.h"

#include <cstdlib>

#include "dis/base/kex_log.h"
#include "dis/mgr/mgr_events.h"
#include "dis/mgr/mgr_tasks.h"

namespace {

const char* const kEventNames[] = {"DIS_FTP_MGR_EVENT_CREATED", "DIS_FTP_MGR_EVENT_UPDATED",
                                   "DIS_FTP_MGR_EVENT_FAILED"};

// Cancels the task's transfer, unlinks and frees it.
bool RemoveTask(void* mgr, void* item) {
  auto* self = static_cast<TDisFtpMgr*>(mgr);
  auto* task = static_cast<TDisFtpMgrTask*>(item);
  if (task->session != nullptr) {
    TDisFtp_ReleaseSession(task->engine, task->session);
    task->session = nullptr;
    KEX_LOG(KEX_LOG_INFO, "TDisFtpMgr_RemoveTask", "FTP task canceled;");
  }
  if (task->node != nullptr) TList_Remove(&self->tasks, task->node);
  if (task->data != nullptr) TDisFtpData_Delete(task->data);
  std::free(task);
  return false;
}

const TNetAddr* TaskIp(const void* task) { return &static_cast<const TDisFtpMgrTask*>(task)->ip; }

const TDisMgrEventNames kEvents = {"TDisFtpMgr_SetEventCallback", "invalid argument.", "TDisFtpMgr_RaiseEvent",
                                   "callback function is not set.", DisFtpMgrEvent_Name};
const TDisMgrTaskRule kTasks = {"TDisFtpMgr_RevokeRequest", "TDisFtpMgr_CancelAllRequest", nullptr, TaskIp,
                                RemoveTask, nullptr};

}  // namespace

const char* DisFtpMgrEvent_Name(int32_t event) {
  return Kex_EnumName(kEventNames, 3, event, "DIS_FTP_MGR_EVENTS_<Unknown>");
}

TDisFtpMgr* DisFtpMgr_New(TDisBase* base) {
  if (base == nullptr || base->ftp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisFtpMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisFtpMgr*>(std::calloc(1, sizeof(TDisFtpMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisFtpMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  TList_Initialize(&self->tasks);
  return self;
}

void TDisFtpMgr_Delete(TDisFtpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisFtpMgr_Delete", "invalid argument.");
    return;
  }
  TDisFtpMgr_CancelAllRequest(self);
  TList_Finalize(&self->tasks);
  std::free(self);
}

KEX_RESULT TDisFtpMgr_SetEventCallback(TDisFtpMgr* self, TDisFtpMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisFtpMgr_RevokeRequest(TDisFtpMgr* self, const TNetAddr* ip) {
  return DisMgrTasks_Revoke(self, self != nullptr ? &self->tasks : nullptr, kTasks, ip);
}

KEX_RESULT TDisFtpMgr_CancelAllRequest(TDisFtpMgr* self) {
  return DisMgrTasks_CancelAll(self, self != nullptr ? &self->tasks : nullptr, kTasks);
}

KEX_RESULT TDisFtpMgr_ClearCache(TDisFtpMgr* self, const TNetAddr* ip) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisFtpMgr_ClearCache", "invalid argument.");
    return KEX_E_INVAL;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisFtpMgr_ClearAllCache(TDisFtpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisFtpMgr_ClearAllCache", "invalid argument.");
    return KEX_E_INVAL;
  }
  return KEX_E_OK;
}
