// TDisFtpMgr: the task list with revoke and cancel, the event names and the
// argument checks of the clear operations.
#include "dis/mgr/ftp_mgr.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

const char* const kEventNames[] = {"DIS_FTP_MGR_EVENT_CREATED", "DIS_FTP_MGR_EVENT_UPDATED",
                                   "DIS_FTP_MGR_EVENT_FAILED"};

TDisFtpMgrTask* TaskOf(const ListNode* node) { return static_cast<TDisFtpMgrTask*>(node->item); }

// Cancels the task's transfer, unlinks and frees it.
void RemoveTask(TDisFtpMgr* self, TDisFtpMgrTask* task) {
  if (task->session != nullptr) {
    TDisFtp_ReleaseSession(task->engine, task->session);
    task->session = nullptr;
    KEX_LOG(KEX_LOG_INFO, "TDisFtpMgr_RemoveTask", "FTP task canceled;");
  }
  if (task->node != nullptr) TList_Remove(&self->tasks, task->node);
  if (task->data != nullptr) TDisFtpData_Delete(task->data);
  std::free(task);
}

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
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisFtpMgr_SetEventCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->callback = callback;
  self->context = context;
  return KEX_E_OK;
}

KEX_RESULT TDisFtpMgr_RevokeRequest(TDisFtpMgr* self, const TNetAddr* ip) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisFtpMgr_RevokeRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  for (ListNode* node = TList_First(&self->tasks); node != nullptr; node = TList_Next(&self->tasks, node)) {
    if (TNetAddr_IsEqualIP(&TaskOf(node)->ip, ip) != 1) continue;
    RemoveTask(self, TaskOf(node));
    return KEX_E_OK;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisFtpMgr_RevokeRequest", "not found.");
  return KEX_E_NOTFOUND;
}

KEX_RESULT TDisFtpMgr_CancelAllRequest(TDisFtpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisFtpMgr_CancelAllRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  while (ListNode* node = TList_First(&self->tasks)) RemoveTask(self, TaskOf(node));
  return KEX_E_OK;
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
