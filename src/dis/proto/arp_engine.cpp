// The ARP engine: task records on the shared task queue, one small function per
// descriptor state, and the release of what a task owns.
#include "dis/proto/arp_engine.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/proto/arp_transport.h"

namespace {

TDisArpTask* TaskOf(ListNode* handle) { return TDisTaskQueue_Task<TDisArpTask>(handle); }

// Ends the task: it is removed, then DisArp_Finish reports `kind` (or nothing).
TDisTaskStep EndTask(TDisArpTask* task, int32_t kind) {
  task->outcome = kind;
  return DIS_TASK_DONE;
}

// Asks for the next progress call within `ms` (at least 1 ms).
void WakeWithin(TDisArp* arp, uint32_t ms) {
  if (ms < 1) ms = 1;
  if (ms < arp->wakeMs) arp->wakeMs = ms;
}

// One token of the probe budget for one request; when none is there, the next
// call is due when one will be.
bool TakeToken(TDisArp* arp) {
  if (arp->budget == nullptr) return true;
  const uint32_t now = kexGetTickCountPeer();
  if (TDisProbeBudget_TryTake(arp->budget, now)) return true;
  WakeWithin(arp, TDisProbeBudget_WaitMs(arp->budget, now));
  return false;
}

// A retry: first requests that can go out have the tokens first, so that a
// sweep reaches every address before it asks the silent ones again.
TDisTaskStep DisArp_DoSendTask(TDisArp* arp, TDisArpTask* task) {
  if (arp->firstWaiting > 0 && arp->cb->descsInUse < ARP_CB_DESC_COUNT) {
    WakeWithin(arp, DIS_ARP_REPLY_POLL_MS);
    return DIS_TASK_KEEP;
  }
  if (!TakeToken(arp)) return DIS_TASK_KEEP;
  if (ARPTransport_Send(task->desc, task->request) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisArp_DoSendTask", "ARPTransport_Send");
    return EndTask(task, DIS_ARP_RESULT_FAILED);
  }
  WakeWithin(arp, DIS_ARP_REPLY_POLL_MS);
  return DIS_TASK_KEEP;
}

// A new task: a descriptor, the listener and the first request, once a
// descriptor is free, the listener serves its adapter and the budget allows.
TDisTaskStep DisArp_DoOpenTask(TDisArp* arp, TDisArpTask* task) {
  if (task->desc == nullptr) {
    if (arp->cb->descsInUse >= ARP_CB_DESC_COUNT || !ARPTransport_CanOpen(arp->cb, task->nicId->data)) {
      WakeWithin(arp, DIS_ARP_REPLY_POLL_MS);
      return DIS_TASK_KEEP;
    }
    if (!TakeToken(arp)) return DIS_TASK_KEEP;
    arp->firstWaiting--;
    task->desc = TARPCB_NewCommDesc(arp->cb);
    if (task->desc == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "TDisArp_Progress", "TARPCB_NewCommDesc");
      return EndTask(task, DIS_ARP_RESULT_FAILED);
    }
  }
  if (ARPTransport_Open(task->desc, task->nicId->data) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisArp_DoOpenTask", "ARPTransport_Open");
    return EndTask(task, DIS_ARP_RESULT_FAILED);
  }
  // The token taken above pays for the first request.
  if (ARPTransport_Send(task->desc, task->request) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisArp_DoSendTask", "ARPTransport_Send");
    return EndTask(task, DIS_ARP_RESULT_FAILED);
  }
  WakeWithin(arp, DIS_ARP_REPLY_POLL_MS);
  return DIS_TASK_KEEP;
}

// A reply matched by the listener ends the task (reported by DisArp_Finish); a
// silent address is asked again until its tries are spent.
TDisTaskStep DisArp_DoRecvTask(TDisArp* arp, TDisArpTask* task) {
  TARPCommDesc* desc = task->desc;
  if (ARPTransport_Expired(desc) && desc->tries < ARP_CB_TRIES) {
    ARPTransport_Rearm(desc);
    return DisArp_DoSendTask(arp, task);
  }
  const uint8_t* frame = nullptr;
  int n = ARPTransport_Recv(desc, &frame);
  if (n >= 0) return EndTask(task, DIS_ARP_RESULT_REPLY);
  switch (n) {
    case KEX_E_WOULDBLOCK: {
      const uint32_t waited = kexGetTickCountPeer() - desc->openTime;
      const uint32_t left = waited < desc->timeLimitMs ? desc->timeLimitMs - waited + 1 : 1;
      WakeWithin(arp, std::min<uint32_t>(left, DIS_ARP_REPLY_POLL_MS));
      return DIS_TASK_KEEP;
    }
    case KEX_E_TIMEDOUT:
      return EndTask(task, DIS_ARP_RESULT_TIMEDOUT);
    default:
      KEX_LOG(KEX_LOG_ERROR, "DisArp_DoRecvTask", "ARPTransport_Recv: %s", Kex_ErrorCodeName(n));
      return EndTask(task, DIS_ARP_RESULT_FAILED);
  }
}

TDisTaskStep DisArp_Step(void* engine, ListNode* handle) {
  auto* arp = static_cast<TDisArp*>(engine);
  TDisArpTask* task = TaskOf(handle);
  if (task->desc == nullptr) return DisArp_DoOpenTask(arp, task);
  switch (TARPCommDesc_GetState(task->desc)) {
    case ARP_COMMDESC_STAT_INIT: return DisArp_DoOpenTask(arp, task);
    case ARP_COMMDESC_STAT_OPENED: return DisArp_DoSendTask(arp, task);
    case ARP_COMMDESC_STAT_REQ_SENT: return DisArp_DoRecvTask(arp, task);
    case ARP_COMMDESC_STAT_RSP_RECEIVED:  // reported when it was received
    case ARP_COMMDESC_STAT_ERROR:
    case ARP_COMMDESC_STAT_CLOSED:
      return EndTask(task, -1);
    default:
      return DIS_TASK_STOP;
  }
}

// Returns the descriptor (detaching it from the listener) and frees the copies.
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

// Reports the outcome of a removed task; a reply is parsed from the descriptor
// before it goes back to the pool.
void DisArp_Finish(void* engine, void* record, ListNode* handle) {
  auto* task = static_cast<TDisArpTask*>(record);
  if (task->outcome == DIS_ARP_RESULT_REPLY) {
    TARPMessage reply{};
    if (task->desc == nullptr ||
        TARPMessage_ParseMessage(&reply, task->desc->recvBuf, task->desc->recvLen) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "DisArp_DoRecvTask", "TARPMessage_ParseMessage");
      task->callback(DIS_ARP_RESULT_FAILED, task->request, nullptr, handle, task->userData);
    } else {
      task->callback(DIS_ARP_RESULT_REPLY, task->request, &reply, handle, task->userData);
    }
  } else if (task->outcome >= 0) {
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
  arp->wakeMs = DIS_ARP_IDLE_WAKE_MS;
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

KEX_RESULT TDisArp_SetProbeBudget(TDisArp* arp, TDisProbeBudget* budget) {
  if (arp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArp_SetProbeBudget", "invalid argument.");
    return KEX_E_INVAL;
  }
  arp->budget = budget;
  return KEX_E_OK;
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
  arp->wakeMs = DIS_ARP_IDLE_WAKE_MS;
  arp->firstWaiting = 0;
  for (ListNode* n = arp->queue.tasks.head; n != nullptr; n = n->next)
    if (TaskOf(n)->desc == nullptr) arp->firstWaiting++;
  ARPTransport_PumpReplies(arp->cb);
  return TDisTaskQueue_Progress(&arp->queue);
}

uint32_t TDisArp_NextWakeMs(const TDisArp* arp) {
  if (arp == nullptr || arp->wakeMs < 1) return 1;
  return std::min<uint32_t>(arp->wakeMs, DIS_ARP_IDLE_WAKE_MS);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisArpTask>, "TDisArpTask is copied with memcpy");
