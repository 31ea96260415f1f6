// TDisHttp: the HTTP engine the managers use, a THttp with the caller-facing
// task list; each finished transfer is reported with a failure flag.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/base/generic_list.h"
#include "dis/proto/http_multi.h"

// failure is 0 when the transfer ended normally (any status code). The request
// stays the caller's: delete it with TDisHttp_TidyHttpRequest.
typedef void (*TDisHttpCallback)(THttpRequest* request, ListNode* task, int32_t failure, void* data);

struct TDisHttp {
  THttp* http;
  TGenericList tasks;  // TDisHttpTask records
  TDisResumeCallback resume;
  void* resumeData;
};

TDisHttp* DisHttp_New();
bool TDisHttp_Initialize(TDisHttp* engine);
void TDisHttp_Finalize(TDisHttp* engine);
void TDisHttp_Delete(TDisHttp* engine);
// Stores the host's resume callback here and in the inner THttp.
KEX_RESULT TDisHttp_SetResumeCallback(TDisHttp* engine, TDisResumeCallback callback, void* data);

THttpRequest* TDisHttp_MakeHttpRequest(TDisHttp* engine);
void TDisHttp_TidyHttpRequest(TDisHttp* engine, THttpRequest* request);
ListNode* TDisHttp_SendRequest(TDisHttp* engine, THttpRequest* request, const char* url, TDisHttpCallback callback,
                               void* data);
// Stops the transfer; no completion call.
KEX_RESULT TDisHttp_CancelRequest(TDisHttp* engine, ListNode* task);
KEX_RESULT TDisHttp_Progress(TDisHttp* engine);
