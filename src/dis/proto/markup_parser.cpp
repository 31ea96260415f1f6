// The markup parser engine: one budgeted read per reader per call.
#include "dis/proto/markup_parser.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_log.h"

namespace {

struct TDisMarkupTask {
  TMarkupLangReader* reader;
  TDisMarkupLangParserCallback callback;
  void* data;
  int32_t failure;
};

TDisTaskStep MarkupStep(void* engine, ListNode* handle) {
  auto* parser = static_cast<TDisMarkupLangParser*>(engine);
  auto* task = TDisTaskQueue_Task<TDisMarkupTask>(handle);
  KEX_RESULT rc = TMarkupLangReader_Read(task->reader, parser->budget);
  if (rc == KEX_E_WOULDBLOCK) return DIS_TASK_KEEP;
  task->failure = rc != KEX_E_EOF ? 1 : 0;
  return DIS_TASK_DONE;
}

void MarkupFinish(void* /*engine*/, void* record, ListNode* handle) {
  auto* task = static_cast<TDisMarkupTask*>(record);
  if (task->callback != nullptr) task->callback(task->failure, handle, task->reader, task->data);
}

const TDisTaskOps kMarkupOps = {MarkupStep, MarkupFinish, nullptr};

}  // namespace

bool TDisMarkupLangParser_Initialize(TDisMarkupLangParser* engine) {
  if (engine == nullptr) return false;
  engine->budget = MARKUP_BUDGET_MS;
  return TDisTaskQueue_Initialize(&engine->queue, sizeof(TDisMarkupTask), MARKUP_READERS_PER_CALL, &kMarkupOps,
                                  engine);
}

void TDisMarkupLangParser_Finalize(TDisMarkupLangParser* engine) {
  if (engine != nullptr) TDisTaskQueue_Finalize(&engine->queue);
}

TDisMarkupLangParser* DisMarkupLangParser_New() {
  auto* engine = static_cast<TDisMarkupLangParser*>(calloc(1, sizeof(TDisMarkupLangParser)));
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisMarkupLangParser_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisMarkupLangParser_Initialize(engine)) {
    free(engine);
    return nullptr;
  }
  return engine;
}

void TDisMarkupLangParser_Delete(TDisMarkupLangParser* engine) {
  if (engine == nullptr) return;
  TDisMarkupLangParser_Finalize(engine);
  free(engine);
}

KEX_RESULT TDisMarkupLangParser_SetResumeCallback(TDisMarkupLangParser* engine, TDisResumeCallback callback,
                                                  void* data) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_SetResumeCallback(&engine->queue, callback, data);
}

ListNode* TDisMarkupLangParser_StartParse(TDisMarkupLangParser* engine, TMarkupLangReader* reader,
                                          TDisMarkupLangParserCallback callback, void* data) {
  if (engine == nullptr || reader == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMarkupLangParser_StartParse", "Invalid argument.");
    return nullptr;
  }
  TDisMarkupTask task{reader, callback, data, 0};
  return TDisTaskQueue_Start(&engine->queue, &task, "TDisMarkupLangParser_StartParse", __LINE__, KEX_LOG_WARN,
                             "Resume callback is not set.");
}

KEX_RESULT TDisMarkupLangParser_CancelParse(TDisMarkupLangParser* engine, ListNode* task) {
  if (engine == nullptr || task == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_Cancel(&engine->queue, task, "TDisMarkupLangParser_CancelParse", __LINE__, nullptr);
}

KEX_RESULT TDisMarkupLangParser_Progress(TDisMarkupLangParser* engine) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_Progress(&engine->queue);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisMarkupTask>, "TDisMarkupTask is copied with memcpy");
