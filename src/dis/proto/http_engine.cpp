// The caller-facing HTTP engine: maps the inner transfer tasks to its own and
// turns the transfer result into a failure flag.
#include "dis/proto/http_engine.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_log.h"

namespace {

struct TDisHttpTask {
  THttpRequest* request;
  ListNode* inner;
  TDisHttpCallback callback;
  void* data;
};

ListNode* FindByInner(TDisHttp* engine, ListNode* inner) {
  for (ListNode* node = TList_First(&engine->tasks); node != nullptr; node = TList_Next(&engine->tasks, node)) {
    if (TGenericList_Item<TDisHttpTask>(node)->inner == inner) return node;
  }
  return nullptr;
}

void DisHttp_Completion(THttpRequest* request, ListNode* inner, int32_t result, void* data) {
  auto* engine = static_cast<TDisHttp*>(data);
  ListNode* node = FindByInner(engine, inner);
  if (node == nullptr) return;
  TDisHttpTask task = *TGenericList_Item<TDisHttpTask>(node);
  TGenericList_Remove(&engine->tasks, node);
  if (task.callback != nullptr) task.callback(request, node, result != 0 ? 1 : 0, task.data);
}

}  // namespace

bool TDisHttp_Initialize(TDisHttp* engine) {
  if (engine == nullptr) return false;
  *engine = TDisHttp{};
  engine->http = Http_New();
  if (engine->http == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttp_Initialize", "Http_New");
    return false;
  }
  if (!TGenericList_Initialize(&engine->tasks, sizeof(TDisHttpTask))) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttp_Initialize", "TDisHttpTaskList_Initialize");
    THttp_Delete(engine->http);
    engine->http = nullptr;
    return false;
  }
  return true;
}

void TDisHttp_Finalize(TDisHttp* engine) {
  if (engine == nullptr) return;
  if (engine->tasks.count > 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttp_Finalize", "HTTP request remain=[%d]", engine->tasks.count);
    for (ListNode* node = TList_First(&engine->tasks); node != nullptr; node = TList_Next(&engine->tasks, node))
      KEX_LOG(KEX_LOG_WARN, "TDisHttp_Finalize", "pix=[0x%08x]",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(node)));
  }
  TGenericList_Finalize(&engine->tasks);
  THttp_Delete(engine->http);
  engine->http = nullptr;
}

TDisHttp* DisHttp_New() {
  auto* engine = static_cast<TDisHttp*>(calloc(1, sizeof(TDisHttp)));
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisHttp_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisHttp_Initialize(engine)) {
    free(engine);
    return nullptr;
  }
  return engine;
}

void TDisHttp_Delete(TDisHttp* engine) {
  if (engine == nullptr) return;
  TDisHttp_Finalize(engine);
  free(engine);
}

KEX_RESULT TDisHttp_SetResumeCallback(TDisHttp* engine, TDisResumeCallback callback, void* data) {
  if (engine == nullptr) return KEX_E_INVAL;
  engine->resume = callback;
  engine->resumeData = data;
  THttp_SetResumeHook(engine->http, callback, data);
  return KEX_E_OK;
}

THttpRequest* TDisHttp_MakeHttpRequest(TDisHttp* /*engine*/) { return HttpRequest_New(); }

void TDisHttp_TidyHttpRequest(TDisHttp* /*engine*/, THttpRequest* request) { THttpRequest_Delete(request); }

ListNode* TDisHttp_SendRequest(TDisHttp* engine, THttpRequest* request, const char* url, TDisHttpCallback callback,
                               void* data) {
  if (engine == nullptr || request == nullptr || url == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttp_SendRequest", "invalid argument.");
    return nullptr;
  }
  if (THttpRequest_CreateRequest(request, url) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttp_SendRequest", "THttpRequest_CreateRequest");
    return nullptr;
  }
  // The own task is appended first so that a completion can always find it.
  TDisHttpTask task{request, nullptr, callback, data};
  ListNode* node = TGenericList_Append(&engine->tasks, &task);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttp_SendRequest", "TDisHttpTaskList_Append");
    return nullptr;
  }
  ListNode* inner = THttp_SendRequest(engine->http, request, DisHttp_Completion, engine);
  if (inner == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttp_SendRequest", "THttp_SendRequest");
    TGenericList_Remove(&engine->tasks, node);
    return nullptr;
  }
  TGenericList_Item<TDisHttpTask>(node)->inner = inner;
  if (engine->resume == nullptr && THttp_TaskCount(engine->http) == 1)
    KEX_LOG(KEX_LOG_WARN, "TDisHttp_SendRequest", "Resume callback is not set.");
  return node;
}

KEX_RESULT TDisHttp_CancelRequest(TDisHttp* engine, ListNode* task) {
  if (engine == nullptr || task == nullptr) return KEX_E_INVAL;
  ListNode* inner = TGenericList_Item<TDisHttpTask>(task)->inner;
  KEX_RESULT rc = THttp_CancelRequest(engine->http, inner);
  TGenericList_Remove(&engine->tasks, task);
  return rc;
}

KEX_RESULT TDisHttp_Progress(TDisHttp* engine) {
  if (engine == nullptr) return KEX_E_INVAL;
  return THttp_Progress(engine->http);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisHttpTask>, "TDisHttpTask is copied with memcpy");
