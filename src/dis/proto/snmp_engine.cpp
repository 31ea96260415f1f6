// The SNMP engine: one step of a session per progress call, by session state.
#include "dis/proto/snmp_engine.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_log.h"

namespace {

// Opens and sends in one step, so a walk's next request goes out in the call
// that finished the previous one; an answer read in a step ends the task in it.
TDisTaskStep DisSnmp_Step(void*, ListNode* handle) {
  TSnmpSession* session = TDisTaskQueue_Task<TDisSnmpTask>(handle)->session;
  if (session->state == SNMP_SESSION_STAT_INIT) TSnmpSession_OpenSession(session);  // a failure: state ERROR
  switch (session->state) {
    case SNMP_SESSION_STAT_OPENED:
      TSnmpSession_SendRequest(session);
      break;
    case SNMP_SESSION_STAT_REQ_SENT:
    case SNMP_SESSION_STAT_RSP_RECEIVING:
      TSnmpSession_RecvResponse(session);
      break;
    default:
      break;
  }
  switch (session->state) {
    case SNMP_SESSION_STAT_OPENED:
    case SNMP_SESSION_STAT_REQ_SENT:
    case SNMP_SESSION_STAT_RSP_RECEIVING:
      return DIS_TASK_KEEP;
    default:  // RSP_RECEIVED, ERROR, or closed by someone else
      return DIS_TASK_DONE;
  }
}

void DisSnmp_Finish(void*, void* record, ListNode* handle) {
  auto* task = static_cast<TDisSnmpTask*>(record);
  int32_t type = task->session->state == SNMP_SESSION_STAT_RSP_RECEIVED
                     ? DIS_SNMP_E_TYPE_DONE
                     : DIS_SNMP_E_TYPE_FAILED;
  TSnmpSession_CloseSession(task->session);
  task->callback(type, handle, task->session, task->userData);
}

const TDisTaskOps kSnmpOps = {DisSnmp_Step, DisSnmp_Finish, nullptr};

}  // namespace

const char* DisSnmpEType_Name(int32_t type) {
  switch (type) {
    case DIS_SNMP_E_TYPE_DONE: return "DIS_SNMP_E_TYPE_DONE";
    case DIS_SNMP_E_TYPE_FAILED: return "DIS_SNMP_E_TYPE_FAILED";
    default: return "DIS_SNMP_E_TYPE_<Unknown>";
  }
}

bool TDisSnmp_Initialize(TDisSnmp* snmp) {
  if (!TDisTaskQueue_Initialize(&snmp->queue, sizeof(TDisSnmpTask), DIS_SNMP_TASK_LIMIT,
                                &kSnmpOps, snmp)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmp_Initialize", "TDisSnmpTaskList_Initialize");
    return false;
  }
  return true;
}

TDisSnmp* DisSnmp_New() {
  auto* snmp = static_cast<TDisSnmp*>(std::calloc(1, sizeof(TDisSnmp)));
  if (snmp == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisSnmp_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisSnmp_Initialize(snmp)) {
    KEX_LOG(KEX_LOG_ERROR, "DisSnmp_New", "TDisSnmp_Initialize");
    std::free(snmp);
    return nullptr;
  }
  return snmp;
}

void TDisSnmp_Delete(TDisSnmp* snmp) {
  if (snmp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmp_Delete", "invalid argument.");
    return;
  }
  TDisTaskQueue_Finalize(&snmp->queue);
  std::free(snmp);
}

KEX_RESULT TDisSnmp_SetResumeCallback(TDisSnmp* snmp, TDisResumeCallback callback, void* data) {
  if (snmp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmp_SetResumeCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_SetResumeCallback(&snmp->queue, callback, data);
}

ListNode* TDisSnmp_StartSession(TDisSnmp* snmp, TSnmpSession* session,
                                TDisSnmpCallback callback, void* userData) {
  if (snmp == nullptr || session == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmp_StartSession", "Invalid argument.");
    return nullptr;
  }
  TDisSnmpTask task = {session, callback, userData};
  ListNode* handle = TDisTaskQueue_Start(&snmp->queue, &task, "TDisSnmp_StartSession", __LINE__,
                                         KEX_LOG_WARN, "Resume callback is not set.");
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmp_StartSession", "TDisSnmpTaskList_Append");
  }
  return handle;
}

KEX_RESULT TDisSnmp_CancelSession(TDisSnmp* snmp, ListNode* handle) {
  if (snmp == nullptr || handle == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmp_CancelSession", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_Cancel(&snmp->queue, handle, "TDisSnmp_CancelSession", __LINE__, nullptr);
}

KEX_RESULT TDisSnmp_Progress(TDisSnmp* snmp) {
  if (snmp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmp_Progress", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_Progress(&snmp->queue);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisSnmpTask>, "TDisSnmpTask is copied with memcpy");
