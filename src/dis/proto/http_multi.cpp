// The multi-handle driver: a zero-time readiness test, one libcurl pass, then
// the finished transfers in the order libcurl reports them.
#include "dis/proto/http_multi.h"

#include <type_traits>
#include <curl/curl.h>

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

struct THttpTask {
  THttpRequest* request;
  THttpCompletion completion;
  void* data;
};

ListNode* FindTask(THttp* http, CURL* transfer) {
  for (ListNode* node = TList_First(&http->tasks); node != nullptr; node = TList_Next(&http->tasks, node)) {
    if (TGenericList_Item<THttpTask>(node)->request->transfer == transfer) return node;
  }
  return nullptr;
}

int32_t Classify(CURLcode code, const THttpRequest* request) {
  const char* url = request->url.data;
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && request->bodyTruncated)) {
    KEX_LOG(KEX_LOG_INFO, "THttp_Progress", "HTTP request successfully terminated; status=[%d] ecode=[%d] url=[%s]",
            request->statusCode, static_cast<int>(code), url);
    return 0;
  }
  if (code == CURLE_COULDNT_CONNECT) {
    KEX_LOG(KEX_LOG_WARN, "THttp_Progress", "HTTP connect error; url=[%s]", url);
    return -6;
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    KEX_LOG(KEX_LOG_WARN, "THttp_Progress", "HTTP request timeout; url=[%s]", url);
    return -3;
  }
  KEX_LOG(KEX_LOG_WARN, "THttp_Progress", "HTTP request failed; ecode=[%d] url=[%s]", static_cast<int>(code), url);
  return -1;
}

}  // namespace

bool THttp_Initialize(THttp* http) {
  if (http == nullptr) return false;
  *http = THttp{};
  http->multi = curl_multi_init();
  if (http->multi == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "THttp_Initialize", "curl_multi_init");
    return false;
  }
  if (!TGenericList_Initialize(&http->tasks, sizeof(THttpTask))) {
    KEX_LOG(KEX_LOG_ERROR, "THttp_Initialize", "THttpTaskList_Initialize");
    curl_multi_cleanup(http->multi);
    return false;
  }
  return true;
}

THttp* Http_New() {
  auto* http = static_cast<THttp*>(calloc(1, sizeof(THttp)));
  if (http == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "Http_New", "memory shortage.");
    return nullptr;
  }
  if (!THttp_Initialize(http)) {
    free(http);
    return nullptr;
  }
  return http;
}

void THttp_Delete(THttp* http) {
  if (http == nullptr) return;
  for (ListNode* node = TList_First(&http->tasks); node != nullptr; node = TList_Next(&http->tasks, node)) {
    THttpRequest* request = TGenericList_Item<THttpTask>(node)->request;
    if (request->transfer != nullptr) curl_multi_remove_handle(http->multi, request->transfer);
  }
  TGenericList_Finalize(&http->tasks);
  curl_multi_cleanup(http->multi);
  free(http);
}

void THttp_SetResumeHook(THttp* http, TDisResumeCallback callback, void* data) {
  if (http == nullptr) return;
  http->resume = callback;
  http->resumeData = data;
}

int32_t THttp_TaskCount(const THttp* http) { return http != nullptr ? http->tasks.count : 0; }

ListNode* THttp_SendRequest(THttp* http, THttpRequest* request, THttpCompletion completion, void* data) {
  if (http == nullptr || request == nullptr || request->transfer == nullptr) return nullptr;
  if (curl_multi_add_handle(http->multi, request->transfer) != CURLM_OK) {
    KEX_LOG(KEX_LOG_ERROR, "THttp_SendRequest", "curl_multi_add_handle");
    return nullptr;
  }
  const bool wasIdle = http->tasks.count == 0;
  THttpTask task{request, completion, data};
  ListNode* handle = TGenericList_Append(&http->tasks, &task);
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "THttp_SendRequest", "THttpTaskList_Append");
    curl_multi_remove_handle(http->multi, request->transfer);
    return nullptr;
  }
  int running = 0;
  curl_multi_perform(http->multi, &running);  // lets libcurl start the transfer
  http->running = running;
  if (wasIdle && http->resume != nullptr) http->resume(http->resumeData);
  return handle;
}

KEX_RESULT THttp_CancelRequest(THttp* http, ListNode* task) {
  if (http == nullptr || task == nullptr) return KEX_E_INVAL;
  THttpRequest* request = TGenericList_Item<THttpTask>(task)->request;
  if (request->transfer != nullptr && curl_multi_remove_handle(http->multi, request->transfer) != CURLM_OK) {
    KEX_LOG(KEX_LOG_ERROR, "THttp_CancelRequest", "curl_multi_remove_handle");
    return KEX_E_GENERIC;
  }
  THttpRequest_CancelRequest(request);
  TGenericList_Remove(&http->tasks, task);
  KEX_LOG(KEX_LOG_INFO, "THttp_CancelRequest", "HTTP request canceled; length=[%d]", http->tasks.count);
  return KEX_E_OK;
}

KEX_RESULT THttp_Progress(THttp* http) {
  if (http == nullptr) return KEX_E_INVAL;
  int ready = 0;
  if (curl_multi_wait(http->multi, nullptr, 0, 0, &ready) != CURLM_OK)
    KEX_LOG(KEX_LOG_INFO, "THttp_Progress", "select returns -1");
  int running = 0;
  while (curl_multi_perform(http->multi, &running) == CURLM_CALL_MULTI_PERFORM) {
  }
  http->running = running;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(http->multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* transfer = msg->easy_handle;
    const CURLcode code = msg->data.result;
    ListNode* node = FindTask(http, transfer);
    if (node == nullptr) continue;
    THttpTask task = *TGenericList_Item<THttpTask>(node);
    TGenericList_Remove(&http->tasks, node);
    curl_multi_remove_handle(http->multi, transfer);
    const int32_t result = Classify(code, task.request);
    if (task.completion != nullptr) task.completion(task.request, node, result, task.data);
  }
  return http->tasks.count > 0 ? KEX_E_WOULDBLOCK : KEX_E_OK;
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<THttpTask>, "THttpTask is copied with memcpy");
