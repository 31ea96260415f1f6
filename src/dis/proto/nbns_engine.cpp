// The NBNS engine: one step per query per progress call, chosen by the state
// the query had when the step began.
#include "dis/proto/nbns_engine.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_log.h"

namespace {

struct TDisNbnsTask {
  TNbnsMessage* msg;
  TDisNbnsCallback callback;
  void* data;
  int32_t failure;
};

TDisTaskStep NbnsStep(void* /*engine*/, ListNode* handle) {
  auto* task = TDisTaskQueue_Task<TDisNbnsTask>(handle);
  TNbnsMessage* msg = task->msg;
  switch (msg->stat) {
    case NBNS_MESSAGE_STAT_CREATED:
      TNbnsMessage_Open(msg);
      return DIS_TASK_KEEP;
    case NBNS_MESSAGE_STAT_OPENED:
    case NBNS_MESSAGE_STAT_NEED_SEND:
      TNbnsMessage_SendRequest(msg);
      return DIS_TASK_KEEP;
    case NBNS_MESSAGE_STAT_NEED_BIND:
    case NBNS_MESSAGE_STAT_BINDING:
      TNbnsMessage_Bind(msg);
      return DIS_TASK_KEEP;
    case NBNS_MESSAGE_STAT_NEED_RECV:
    case NBNS_MESSAGE_STAT_RECEIVING:
      TNbnsMessage_RecvResponse(msg);
      return DIS_TASK_KEEP;
    default:  // received, timed out, failed (or closed by someone else)
      task->failure = msg->stat == NBNS_MESSAGE_STAT_RECEIVED ? 0 : 1;
      TNbnsMessage_Close(msg);
      TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_CLOSED);
      return DIS_TASK_DONE;
  }
}

void NbnsFinish(void* /*engine*/, void* record, ListNode* handle) {
  auto* task = static_cast<TDisNbnsTask*>(record);
  if (task->callback != nullptr) task->callback(task->msg, handle, task->failure, task->data);
}

const TDisTaskOps kNbnsOps = {NbnsStep, NbnsFinish, nullptr};

}  // namespace

bool TDisNbns_Initialize(TDisNbns* engine) {
  if (engine == nullptr) return false;
  if (!TDisTaskQueue_Initialize(&engine->queue, sizeof(TDisNbnsTask), 5, &kNbnsOps, engine)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisNbns_Initialize", "TDisNbnsTaskList_Initialize");
    return false;
  }
  return true;
}

void TDisNbns_Finalize(TDisNbns* engine) {
  if (engine != nullptr) TDisTaskQueue_Finalize(&engine->queue);
}

TDisNbns* DisNbns_New() {
  auto* engine = static_cast<TDisNbns*>(calloc(1, sizeof(TDisNbns)));
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisNbns_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisNbns_Initialize(engine)) {
    free(engine);
    return nullptr;
  }
  return engine;
}

void TDisNbns_Delete(TDisNbns* engine) {
  if (engine == nullptr) return;
  TDisNbns_Finalize(engine);
  free(engine);
}

KEX_RESULT TDisNbns_SetResumeCallback(TDisNbns* engine, TDisResumeCallback callback, void* data) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_SetResumeCallback(&engine->queue, callback, data);
}

ListNode* TDisNbns_SendRequest(TDisNbns* engine, TNbnsMessage* msg, TDisNbnsCallback callback, void* data) {
  if (engine == nullptr || msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNbns_SendRequest", "invalid argument.");
    return nullptr;
  }
  TDisNbnsTask task{msg, callback, data, 0};
  ListNode* handle = TDisTaskQueue_Start(&engine->queue, &task, "TDisNbns_SendRequest", __LINE__, KEX_LOG_INFO,
                                         "Resume callback is not set.");
  if (handle == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisNbns_SendRequest", "TDisNbnsTaskList_Append");
  return handle;
}

KEX_RESULT TDisNbns_CancelRequest(TDisNbns* engine, ListNode* task) {
  if (engine == nullptr || task == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_Cancel(&engine->queue, task, "TDisNbns_CancelRequest", __LINE__, nullptr);
}

KEX_RESULT TDisNbns_Progress(TDisNbns* engine) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_Progress(&engine->queue);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisNbnsTask>, "TDisNbnsTask is copied with memcpy");
