// The SSDP engine: one transaction step per task per call; the engine's
// response hook hands answers to the task being advanced.
#include "dis/proto/ssdp_engine.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_log.h"

namespace {

struct TDisSsdpTask {
  TSsdpTxn* txn;
  TDisSsdpCallback callback;
  TDisSsdpResponseCallback responseCallback;
  void* data;
  int32_t failure;
};

void SsdpResponseHook(TSsdpTxn* txn, TSsdpResponse* response, void* data) {
  auto* engine = static_cast<TDisSsdp*>(data);
  auto* task = TDisTaskQueue_Task<TDisSsdpTask>(engine->current);
  if (task != nullptr && task->txn == txn && task->responseCallback != nullptr)
    task->responseCallback(engine->current, txn, response, task->data);
}

TDisTaskStep SsdpStep(void* engine, ListNode* handle) {
  auto* ssdp = static_cast<TDisSsdp*>(engine);
  auto* task = TDisTaskQueue_Task<TDisSsdpTask>(handle);
  ssdp->current = handle;
  KEX_RESULT rc = TSsdpTxn_Execute(task->txn);
  ssdp->current = nullptr;
  if (rc == KEX_E_WOULDBLOCK) return DIS_TASK_KEEP;
  task->failure = rc != KEX_E_OK ? 1 : 0;
  return DIS_TASK_DONE;
}

void SsdpFinish(void* /*engine*/, void* record, ListNode* handle) {
  auto* task = static_cast<TDisSsdpTask*>(record);
  if (task->callback != nullptr) task->callback(task->failure, handle, task->txn, task->data);
}

void SsdpRelease(void* /*engine*/, void* record) {
  auto* task = static_cast<TDisSsdpTask*>(record);
  task->txn->hook = nullptr;
  task->txn->hookData = nullptr;
}

const TDisTaskOps kSsdpOps = {SsdpStep, SsdpFinish, SsdpRelease};

}  // namespace

bool TDisSsdp_Initialize(TDisSsdp* engine) {
  if (engine == nullptr) return false;
  engine->current = nullptr;
  if (!TDisTaskQueue_Initialize(&engine->queue, sizeof(TDisSsdpTask), 5, &kSsdpOps, engine)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSsdp_Initialize", "TSsdpTxnList_Initialize");
    return false;
  }
  return true;
}

void TDisSsdp_Finalize(TDisSsdp* engine) {
  if (engine != nullptr) TDisTaskQueue_Finalize(&engine->queue);
}

TDisSsdp* DisSsdp_New() {
  auto* engine = static_cast<TDisSsdp*>(calloc(1, sizeof(TDisSsdp)));
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisSsdp_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisSsdp_Initialize(engine)) {
    free(engine);
    return nullptr;
  }
  return engine;
}

void TDisSsdp_Delete(TDisSsdp* engine) {
  if (engine == nullptr) return;
  TDisSsdp_Finalize(engine);
  free(engine);
}

KEX_RESULT TDisSsdp_SetResumeCallback(TDisSsdp* engine, TDisResumeCallback callback, void* data) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_SetResumeCallback(&engine->queue, callback, data);
}

ListNode* TDisSsdp_SendRequest(TDisSsdp* engine, TSsdpTxn* txn, TDisSsdpCallback callback,
                               TDisSsdpResponseCallback responseCallback, void* data) {
  if (engine == nullptr || txn == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSsdp_SendRequest", "Invalid argument.");
    return nullptr;
  }
  txn->hook = SsdpResponseHook;
  txn->hookData = engine;
  TDisSsdpTask task{txn, callback, responseCallback, data, 0};
  ListNode* handle = TDisTaskQueue_Start(&engine->queue, &task, "TDisSsdp_SendRequest", __LINE__, KEX_LOG_WARN,
                                         "Resume callback is not set.");
  if (handle == nullptr) {
    txn->hook = nullptr;
    txn->hookData = nullptr;
    return nullptr;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisSsdp_SendRequest", "SSDP request sent; remain=[%d]", TDisTaskQueue_Count(&engine->queue));
  return handle;
}

KEX_RESULT TDisSsdp_CancelRequest(TDisSsdp* engine, ListNode* task) {
  if (engine == nullptr || task == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_Cancel(&engine->queue, task, "TDisSsdp_CancelRequest", __LINE__,
                              "SSDP request canceled; remain=[%d]");
}

KEX_RESULT TDisSsdp_Progress(TDisSsdp* engine) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_Progress(&engine->queue);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisSsdpTask>, "TDisSsdpTask is copied with memcpy");
