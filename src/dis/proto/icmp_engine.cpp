// The ICMP engine: task records on the shared task queue, one function per
// descriptor state.
#include "dis/proto/icmp_engine.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/proto/icmp_transport.h"

namespace {

TDisTaskStep EndTask(TDisIcmpTask* task, int32_t kind) {
  task->outcome = kind;
  return DIS_TASK_DONE;
}

// A failed open or send is tried again on the next call, but not past the time
// limit: a host without raw-socket rights must not keep the task forever.
TDisTaskStep RetryOrFail(TDisIcmpTask* task) {
  if (kexGetTickCountPeer() - task->desc->openTime > task->desc->timeLimitMs) {
    return EndTask(task, DIS_ICMP_RESULT_FAILED);
  }
  return DIS_TASK_KEEP;
}

TDisTaskStep DisIcmp_DoOpenTask(TDisIcmpTask* task) {
  if (ICMPTransport_Open(task->desc) != KEX_E_OK) return RetryOrFail(task);
  return DIS_TASK_KEEP;
}

TDisTaskStep DisIcmp_DoSendTask(TDisIcmpTask* task) {
  if (ICMPTransport_Send(task->desc, task->request) != KEX_E_OK) return RetryOrFail(task);
  return DIS_TASK_KEEP;
}

TDisTaskStep DisIcmp_DoRecvTask(TDisIcmp* icmp, TDisIcmpTask* task, ListNode* handle) {
  int n = ICMPTransport_Recv(task->desc);
  if (n == KEX_E_TIMEDOUT) return EndTask(task, DIS_ICMP_RESULT_TIMEDOUT);
  if (n < 0) return DIS_TASK_KEEP;  // nothing yet (a failed read is retried too)
  TICMPMessage* reply = ICMPMessage_New();
  if (reply == nullptr) return DIS_TASK_KEEP;
  if (TICMPMessage_ParseMessage(reply, task->desc->recvBuf, n) != KEX_E_OK ||
      reply->identifier != task->request->identifier) {
    TICMPMessage_Delete(reply);  // someone else's packet
    return DIS_TASK_KEEP;
  }
  // Reported before removal, so the callback may still cancel the task.
  const TDisIcmpTask copy = *task;
  copy.callback(DIS_ICMP_RESULT_REPLY, &copy.peer, reply, handle, copy.userData);
  TICMPMessage_Delete(reply);
  if (TDisTaskQueue_CurrentRemoved(&icmp->queue)) return DIS_TASK_KEEP;
  return EndTask(task, -1);
}

TDisTaskStep DisIcmp_Step(void* engine, ListNode* handle) {
  auto* icmp = static_cast<TDisIcmp*>(engine);
  auto* task = TDisTaskQueue_Task<TDisIcmpTask>(handle);
  if (task->desc == nullptr) {
    task->desc = TICMPCB_NewCommDesc(icmp->cb, &task->peer);
    if (task->desc == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "TDisIcmp_Progress", "TICMPCB_NewCommDesc");
      return EndTask(task, DIS_ICMP_RESULT_FAILED);
    }
  }
  switch (TICMPCommDesc_GetState(task->desc)) {
    case ICMP_COMMDESC_STAT_INIT: return DisIcmp_DoOpenTask(task);
    case ICMP_COMMDESC_STAT_OPENED: return DisIcmp_DoSendTask(task);
    case ICMP_COMMDESC_STAT_REQ_SENT: return DisIcmp_DoRecvTask(icmp, task, handle);
    case ICMP_COMMDESC_STAT_CLOSED: return EndTask(task, -1);
    default: return DIS_TASK_STOP;
  }
}

void DisIcmp_Release(void* engine, void* record) {
  auto* icmp = static_cast<TDisIcmp*>(engine);
  auto* task = static_cast<TDisIcmpTask*>(record);
  if (task->desc != nullptr) {
    if (task->desc->sock >= 0) ICMPTransport_Close(task->desc);
    TICMPCB_DeleteCommDesc(icmp->cb, task->desc);
    task->desc = nullptr;
  }
  if (task->request != nullptr) TICMPMessage_Delete(task->request);
  task->request = nullptr;
}

void DisIcmp_Finish(void* engine, void* record, ListNode* handle) {
  auto* task = static_cast<TDisIcmpTask*>(record);
  if (task->outcome >= 0) {
    task->callback(task->outcome, &task->peer, nullptr, handle, task->userData);
  }
  DisIcmp_Release(engine, task);
}

const TDisTaskOps kIcmpOps = {DisIcmp_Step, DisIcmp_Finish, DisIcmp_Release};

}  // namespace

const char* DisIcmpResult_Name(int32_t kind) {
  switch (kind) {
    case DIS_ICMP_RESULT_REPLY: return "DIS_ICMP_RESULT_REPLY";
    case DIS_ICMP_RESULT_TIMEDOUT: return "DIS_ICMP_RESULT_TIMEDOUT";
    case DIS_ICMP_RESULT_FAILED: return "DIS_ICMP_RESULT_FAILED";
    default: return "DIS_ICMP_RESULT_<Unknown>";
  }
}

bool TDisIcmp_Initialize(TDisIcmp* icmp) {
  icmp->cb = ICMPCB_New();
  if (icmp->cb == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisIcmp_Initialize", "ICMPCB_New");
    return false;
  }
  if (!TDisTaskQueue_Initialize(&icmp->queue, sizeof(TDisIcmpTask), DIS_ICMP_TASK_LIMIT,
                                &kIcmpOps, icmp)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisIcmp_Initialize", "TDisIcmpTaskList_Initialize");
    TICMPCB_Delete(icmp->cb);
    icmp->cb = nullptr;
    return false;
  }
  return true;
}

TDisIcmp* DisIcmp_New() {
  auto* icmp = static_cast<TDisIcmp*>(std::calloc(1, sizeof(TDisIcmp)));
  if (icmp == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisIcmp_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisIcmp_Initialize(icmp)) {
    KEX_LOG(KEX_LOG_ERROR, "DisIcmp_New", "TDisIcmp_Initialize");
    std::free(icmp);
    return nullptr;
  }
  return icmp;
}

void TDisIcmp_Delete(TDisIcmp* icmp) {
  if (icmp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisIcmp_Delete", "invalid argument.");
    return;
  }
  TDisTaskQueue_Finalize(&icmp->queue);
  TICMPCB_Delete(icmp->cb);
  std::free(icmp);
}

KEX_RESULT TDisIcmp_SetResumeCallback(TDisIcmp* icmp, TDisResumeCallback callback, void* data) {
  if (icmp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisIcmp_SetResumeCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_SetResumeCallback(&icmp->queue, callback, data);
}

ListNode* TDisIcmp_SendMessage(TDisIcmp* icmp, const TICMPMessage* msg, const TNetAddr* peer,
                               TDisIcmpCallback callback, void* userData) {
  if (icmp == nullptr || msg == nullptr || peer == nullptr || callback == nullptr ||
      (peer->type != KEX_NETADDR_IPV4 && peer->type != KEX_NETADDR_IPV6)) {
    KEX_LOG(KEX_LOG_WARN, "TDisIcmp_SendMessage", "invalid argument.");
    return nullptr;
  }
  TDisIcmpTask task = {};
  task.peer = *peer;
  task.callback = callback;
  task.userData = userData;
  task.outcome = -1;
  task.request = ICMPMessage_New();
  if (task.request == nullptr ||
      !TBuffer_SetBytes(&task.request->data, msg->data.data, msg->data.size)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisIcmp_SendMessage", "ICMPMessage_New");
    if (task.request != nullptr) TICMPMessage_Delete(task.request);
    return nullptr;
  }
  task.request->type = msg->type;
  task.request->code = msg->code;
  task.request->sequence = msg->sequence;
  ListNode* handle = TDisTaskQueue_Start(&icmp->queue, &task, "TDisIcmp_SendMessage", __LINE__,
                                         KEX_LOG_INFO, "resume callback is not set.");
  if (handle == nullptr) DisIcmp_Release(icmp, &task);
  return handle;
}

KEX_RESULT TDisIcmp_CancelMessage(TDisIcmp* icmp, ListNode* handle) {
  if (icmp == nullptr || handle == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisIcmp_CancelMessage", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_Cancel(&icmp->queue, handle, "TDisIcmp_CancelMessage", __LINE__,
                              "ICMP task remains=[%d]");
}

KEX_RESULT TDisIcmp_Progress(TDisIcmp* icmp) {
  if (icmp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisIcmp_Progress", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_Progress(&icmp->queue);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisIcmpTask>, "TDisIcmpTask is copied with memcpy");
