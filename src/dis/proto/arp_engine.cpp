// The ARP engine: task records on the shared task queue, one small function per
// descriptor state, and the release of what a task owns.
#include "dis/proto/arp_engine.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_log.h"
#include "dis/proto/arp_transport.h"

namespace {

TDisArpTask* TaskOf(ListNode* handle) { return TDisTaskQueue_Task<TDisArpTask>(handle); }

// Ends the task: it is removed, then DisArp_Finish reports `kind` (or nothing).
TDisTaskStep EndTask(TDisArpTask* task, int32_t kind) {
  task->outcome = kind;
  return DIS_TASK_DONE;
}

TDisTaskStep DisArp_DoOpenTask(TDisArpTask* task) {
  if (ARPTransport_Open(task->desc, task->nicId->data) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisArp_DoOpenTask", "ARPTransport_Open");
    return EndTask(task, DIS_ARP_RESULT_FAILED);
  }
  return DIS_TASK_KEEP;
}

TDisTaskStep DisArp_DoSendTask(TDisArpTask* task) {
  if (ARPTransport_Send(task->desc, task->request) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisArp_DoSendTask", "ARPTransport_Send");
    return EndTask(task, DIS_ARP_RESULT_FAILED);
  }
  return DIS_TASK_KEEP;
}

// A reply is reported at once and the task stays queued (state RSP_RECEIVED); the
// callback may cancel it, so nothing of the task is touched after the call.
TDisTaskStep DisArp_ReportReply(TDisArpTask* task, ListNode* handle, const uint8_t* frame,
                                int length) {
  TARPMessage* reply = ARPMessage_New();
  if (reply == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisArp_DoRecvTask", "ARPMessage_New");
    return EndTask(task, DIS_ARP_RESULT_FAILED);
  }
  TDisArpCallback callback = task->callback;
  const TARPMessage* request = task->request;
  void* userData = task->userData;
  if (TARPMessage_ParseMessage(reply, frame, length) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisArp_DoRecvTask", "TARPMessage_ParseMessage");
    callback(DIS_ARP_RESULT_FAILED, request, nullptr, handle, userData);
  } else {
    callback(DIS_ARP_RESULT_REPLY, request, reply, handle, userData);
  }
  TARPMessage_Delete(reply);
  return DIS_TASK_KEEP;
}

TDisTaskStep DisArp_DoRecvTask(TDisArpTask* task, ListNode* handle) {
  const uint8_t* frame = nullptr;
  int n = ARPTransport_Recv(task->desc, &frame);
  if (n >= 0) return DisArp_ReportReply(task, handle, frame, n);
  switch (n) {
    case KEX_E_WOULDBLOCK:
    case KEX_E_IOSLEEP:
      return DIS_TASK_KEEP;
    case KEX_E_TIMEDOUT:
      return EndTask(task, DIS_ARP_RESULT_TIMEDOUT);
    default:
      KEX_LOG(KEX_LOG_ERROR, "DisArp_DoRecvTask", "ARPTransport_Recv: %s",
              Kex_ErrorCodeName(n));
      return EndTask(task, DIS_ARP_RESULT_FAILED);
  }
}

TDisTaskStep DisArp_Step(void* engine, ListNode* handle) {
  auto* arp = static_cast<TDisArp*>(engine);
  TDisArpTask* task = TaskOf(handle);
  if (task->desc == nullptr) {
    task->desc = TARPCB_NewCommDesc(arp->cb);
    if (task->desc == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "TDisArp_Progress", "TARPCB_NewCommDesc");
      return EndTask(task, DIS_ARP_RESULT_FAILED);
    }
  }
  switch (TARPCommDesc_GetState(task->desc)) {
    case ARP_COMMDESC_STAT_INIT: return DisArp_DoOpenTask(task);
    case ARP_COMMDESC_STAT_OPENED: return DisArp_DoSendTask(task);
    case ARP_COMMDESC_STAT_REQ_SENT: return DisArp_DoRecvTask(task, handle);
    case ARP_COMMDESC_STAT_RSP_RECEIVED:  // already reported
    case ARP_COMMDESC_STAT_ERROR:
    case ARP_COMMDESC_STAT_CLOSED:
      return EndTask(task, -1);
    default:
      return DIS_TASK_STOP;
  }
}

// Returns the descriptor (closing its capture) and frees the copies.
void DisArp_Release(void* engine, void* record) {
  auto* arp = static_cast<TDisArp*>(engine);
  auto* task = static_cast<TDisArpTask*>(record);
  if (task->desc != nullptr) {
    if (task->desc->handle != KEX_INVALID_HANDLE) ARPTransport_Close(task->desc);
    TARPCB_DeleteCommDesc(arp->cb, task->desc);
    task->desc = nullptr;
  }
  if (task->nicId != nullptr) TString_Delete(task->nicId);
  if (task->request != nullptr) TARPMessage_Delete(task->request);
  task->nicId = nullptr;
  task->request = nullptr;
}

void DisArp_Finish(void* engine, void* record, ListNode* handle) {
  auto* task = static_cast<TDisArpTask*>(record);
  if (task->outcome >= 0) {
    task->callback(task->outcome, task->request, nullptr, handle, task->userData);
  }
  DisArp_Release(engine, task);
}

const TDisTaskOps kArpOps = {DisArp_Step, DisArp_Finish, DisArp_Release};

}  // namespace

const char* DisArpResult_Name(int32_t kind) {
  switch (kind) {
    case DIS_ARP_RESULT_REPLY: return "DIS_ARP_RESULT_REPLY";
    case DIS_ARP_RESULT_TIMEDOUT: return "DIS_ARP_RESULT_TIMEDOUT";
    case DIS_ARP_RESULT_FAILED: return "DIS_ARP_RESULT_FAILED";
    default: return "DIS_ARP_RESULT_<Unknown>";
  }
}

bool TDisArp_Initialize(TDisArp* arp) {
  arp->cb = ARPCB_New();
  if (arp->cb == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArp_Initialize", "ARPCB_New");
    return false;
  }
  if (!TDisTaskQueue_Initialize(&arp->queue, sizeof(TDisArpTask), DIS_ARP_TASK_LIMIT, &kArpOps,
                                arp)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArp_Initialize", "TDisArpTaskList_Initialize");
    TARPCB_Delete(arp->cb);
    arp->cb = nullptr;
    return false;
  }
  return true;
}

TDisArp* DisArp_New() {
  auto* arp = static_cast<TDisArp*>(std::calloc(1, sizeof(TDisArp)));
  if (arp == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisArp_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisArp_Initialize(arp)) {
    KEX_LOG(KEX_LOG_ERROR, "DisArp_New", "TDisArp_Initialize");
    std::free(arp);
    return nullptr;
  }
  return arp;
}

void TDisArp_Delete(TDisArp* arp) {
  if (arp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_Delete", "invalid argument.");
    return;
  }
  TDisTaskQueue_Finalize(&arp->queue);
  TARPCB_Delete(arp->cb);
  std::free(arp);
}

KEX_RESULT TDisArp_SetResumeCallback(TDisArp* arp, TDisResumeCallback callback, void* data) {
  if (arp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_SetResumeCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_SetResumeCallback(&arp->queue, callback, data);
}

ListNode* TDisArp_SendMessage(TDisArp* arp, const TARPMessage* msg, const TString* nicId,
                              TDisArpCallback callback, void* userData) {
  if (arp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_SendMessage", "invalid argument.");
    return nullptr;
  }
  if (msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_SendMessage", "invalid msg");
    return nullptr;
  }
  if (nicId == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_SendMessage", "in_nicid is null");
    return nullptr;
  }
  if (callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_SendMessage", "callback function is not set.");
    return nullptr;
  }
  TDisArpTask task = {};
  task.callback = callback;
  task.userData = userData;
  task.outcome = -1;
  task.request = ARPMessage_NewCP(msg);
  if (task.request == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArp_SendMessage", "ARPMessage_New");
    return nullptr;
  }
  task.nicId = String_NewTS(nicId);
  if (task.nicId == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArp_SendMessage", "String_NewTS");
    TARPMessage_Delete(task.request);
    return nullptr;
  }
  ListNode* handle = TDisTaskQueue_Start(&arp->queue, &task, "TDisArp_SendMessage", __LINE__,
                                         KEX_LOG_WARN, "resume callback function is not set.");
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArp_SendMessage", "TDisArpTaskList_Append");
    DisArp_Release(arp, &task);
  }
  return handle;
}

KEX_RESULT TDisArp_CancelMessage(TDisArp* arp, ListNode* handle) {
  if (arp == nullptr || handle == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_CancelMessage", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_Cancel(&arp->queue, handle, "TDisArp_CancelMessage", __LINE__,
                              "ARP task remains=[%d]");
}

KEX_RESULT TDisArp_Progress(TDisArp* arp) {
  if (arp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_Progress", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_Progress(&arp->queue);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisArpTask>, "TDisArpTask is copied with memcpy");
