// THttp: many HTTP transfers at once on one libcurl multi handle, advanced
// without blocking; each finished transfer is classified and reported.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/base/generic_list.h"
#include "dis/proto/http_request.h"

typedef void CURLM;

// result: 0 success, -6 connect error, -3 time-out, -1 other failure.
typedef void (*THttpCompletion)(THttpRequest* request, ListNode* task, int32_t result, void* data);

struct THttp {
  CURLM* multi;
  int32_t running;
  TGenericList tasks;  // THttpTask records
  TDisResumeCallback resume;
  void* resumeData;
};

THttp* Http_New();
bool THttp_Initialize(THttp* http);
// Removes every transfer still held (no completion) and frees the multi handle.
void THttp_Delete(THttp* http);
void THttp_SetResumeHook(THttp* http, TDisResumeCallback callback, void* data);

// Adds the request's transfer and starts it; calls the resume hook when no
// transfer was running before. Returns the task handle or null.
ListNode* THttp_SendRequest(THttp* http, THttpRequest* request, THttpCompletion completion, void* data);
KEX_RESULT THttp_CancelRequest(THttp* http, ListNode* task);
// KEX_E_WOULDBLOCK while transfers remain, KEX_E_OK when none.
KEX_RESULT THttp_Progress(THttp* http);
int32_t THttp_TaskCount(const THttp* http);
