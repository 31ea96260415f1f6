// The broadcast task list on the shared task queue, with a limit of one task.
#include "dis/proto/net_broadcast.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_log.h"

namespace {

TDisTaskStep NetBroadcast_Step(void*, ListNode* handle) {
  KEX_RESULT result = TNetBroadcastTask_DoTask(TDisTaskQueue_Task<TNetBroadcastTask>(handle), handle);
  if (result == KEX_E_WOULDBLOCK) return DIS_TASK_KEEP;
  if (result != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcast_Progress", "IP broadcast failed. [%s]",
            Kex_ErrorCodeName(result));
  }
  return DIS_TASK_DONE;
}

void NetBroadcast_Release(void*, void* record) {
  TNetBroadcastTask_Finalize(static_cast<TNetBroadcastTask*>(record));
}

void NetBroadcast_Finish(void* engine, void* record, ListNode*) {
  NetBroadcast_Release(engine, record);
}

const TDisTaskOps kBroadcastOps = {NetBroadcast_Step, NetBroadcast_Finish, NetBroadcast_Release};

}  // namespace

bool TNetBroadcast_Initialize(TNetBroadcast* broadcast) {
  if (!TDisTaskQueue_Initialize(&broadcast->queue, sizeof(TNetBroadcastTask), 1, &kBroadcastOps,
                                broadcast)) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcast_Initialize", "TNetBroadcastTaskList_Initialize");
    return false;
  }
  return true;
}

TNetBroadcast* NetBroadcast_New() {
  auto* broadcast = static_cast<TNetBroadcast*>(std::calloc(1, sizeof(TNetBroadcast)));
  if (broadcast == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "NetBroadcast_New", "memory shortage.");
    return nullptr;
  }
  if (!TNetBroadcast_Initialize(broadcast)) {
    KEX_LOG(KEX_LOG_ERROR, "NetBroadcast_New", "TNetBroadcast_Initialize");
    std::free(broadcast);
    return nullptr;
  }
  return broadcast;
}

void TNetBroadcast_Finalize(TNetBroadcast* broadcast) {
  if (broadcast != nullptr) TDisTaskQueue_Finalize(&broadcast->queue);
}

void TNetBroadcast_Delete(TNetBroadcast* broadcast) {
  if (broadcast == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcast_Delete", "Invalid argument.");
    return;
  }
  TNetBroadcast_Finalize(broadcast);
  std::free(broadcast);
}

KEX_RESULT TNetBroadcast_SetResumeCallback(TNetBroadcast* broadcast, TDisResumeCallback hook,
                                           void* data) {
  if (broadcast == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcast_SetResumeCallback", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_SetResumeCallback(&broadcast->queue, hook, data);
}

ListNode* TNetBroadcast_StartBroadcast(TNetBroadcast* broadcast, const TNetAddr* local,
                                       int32_t port, uint32_t durationMs,
                                       TNetBroadcastCallback callback, void* callbackData) {
  if (broadcast == nullptr || durationMs == 0) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcast_StartBroadcast", "Invalid argument.");
    return nullptr;
  }
  if (port < 1 || port > 65535) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcast_StartBroadcast", "Invalid port.");
    return nullptr;
  }
  if (callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcast_StartBroadcast", "Invalid callback function.");
    return nullptr;
  }
  TNetBroadcastTask task;
  if (!TNetBroadcastTask_Initialize(&task, local, static_cast<uint16_t>(port), durationMs,
                                    callback, callbackData)) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcast_StartBroadcast", "TNetBroadcastTask_Initialize");
    return nullptr;
  }
  ListNode* handle = TDisTaskQueue_Start(&broadcast->queue, &task, "TNetBroadcast_StartBroadcast",
                                         __LINE__, KEX_LOG_WARN, "resume callback is not set.");
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcast_StartBroadcast", "TNetBroadcastTaskList_Append");
    TNetBroadcastTask_Finalize(&task);
  }
  return handle;
}

KEX_RESULT TNetBroadcast_CancelBroadcast(TNetBroadcast* broadcast, ListNode* handle) {
  if (broadcast == nullptr || handle == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcast_CancelBroadcast", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_Cancel(&broadcast->queue, handle, "TNetBroadcast_CancelBroadcast",
                              __LINE__, nullptr);
}

KEX_RESULT TNetBroadcast_Progress(TNetBroadcast* broadcast) {
  if (broadcast == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcast_Progress", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (TDisTaskQueue_Count(&broadcast->queue) == 0) {
    KEX_LOG(KEX_LOG_INFO, "TNetBroadcast_Progress", "Task list is empty.");
    return KEX_E_OK;
  }
  return TDisTaskQueue_Progress(&broadcast->queue);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TNetBroadcastTask>, "TNetBroadcastTask is copied with memcpy");
