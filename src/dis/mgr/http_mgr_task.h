// TDisHttpMgrTask: one page fetch of the HTTP manager: the GET of the device's
// top page, 302 redirects (bounded, relative Locations resolved), the charset
// conversion of the page and the read of its title.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data_http.h"
#include "dis/proto/http_engine.h"
#include "dis/proto/markup_parser.h"

enum : int32_t {
  // 302 answers followed in a row; one more ends the task without a result.
  DIS_HTTP_MGR_REDIRECT_LIMIT = 5,
  // Title pieces kept per record, and their bytes in total (cut at a character).
  DIS_HTTP_MGR_TITLE_PIECE_LIMIT = 16,
  DIS_HTTP_MGR_TITLE_BYTE_LIMIT = 1024,
};

// How a task ended.
enum TDisHttpMgrTaskResult : int32_t {
  DIS_HTTP_MGR_TASK_SUCCEEDED = 0,  // with a record
  DIS_HTTP_MGR_TASK_NO_RESULT = 1,  // ended without a record (no body, no Location ...)
  DIS_HTTP_MGR_TASK_FAILED = 2,
};
const char* DisHttpMgrTaskResult_Name(int32_t result);

struct TDisHttpMgrTask;
// Called once when the task ends (data only with SUCCEEDED, borrowed). The
// callee may delete the task.
typedef void (*TDisHttpMgrTaskCompletion)(TDisHttpMgrTask* task, int32_t result, const TDisHttpData* data,
                                          void* mgr);

struct TDisHttpMgrTask {
  TDisHttp* http;
  TDisMarkupLangParser* markupParser;
  TNetAddr ip;
  uint16_t port;
  TDisHttpMgrTaskCompletion completion;
  void* mgr;
  THttpRequest* request;    // the current request, or null
  ListNode* requestHandle;  // its engine handle while it runs
  TMarkupLangReader* reader;
  ListNode* parseHandle;  // while the reader runs
  TString elementName;
  bool inTitle;
  TDisHttpData* data;
  ListNode* node;  // in the manager's task list
  TString url;     // the URL last requested (base of relative Locations)
  int32_t redirects;
  int32_t titleBytes;
  bool titleCut;  // the title bound was reached (logged once)
};

TDisHttpMgrTask* DisHttpMgrTask_New(TDisHttp* http, TDisMarkupLangParser* markupParser, const TNetAddr* ip,
                                    uint16_t port, TDisHttpMgrTaskCompletion completion, void* mgr);
// Cancels what still runs and frees everything.
void TDisHttpMgrTask_Delete(TDisHttpMgrTask* task);
// "http://" + the IP's text (IPv6 in brackets) + ":port" when the port is not
// 80; port 0 means 80. False ("Failed to make URL string.") on failure.
bool DisHttpMgrTask_MakeURL(const TNetAddr* ip, uint16_t port, TString* url);
// A Location value resolved against the URL just requested (absolute values
// pass through). False when it does not make a URL.
bool DisHttpMgrTask_ResolveLocation(const char* base, const char* location, TString* url);
// True when `next` is an http or https URL on the same host as `current` (the
// device being asked): a redirect anywhere else is not followed, so a device
// cannot make the survey fetch from another host (the survey PC's own
// loopback services included) and report what it found there.
bool DisHttpMgrTask_IsSameHostRedirect(const char* current, const char* next);
// Makes the record and sends the GET of the top page. KEX_E_GENERIC when the
// request cannot be built or sent (no completion call then).
KEX_RESULT TDisHttpMgrTask_StartTask(TDisHttpMgrTask* task);
// Stops the request and the reader when they run; no completion call.
void TDisHttpMgrTask_Cancel(TDisHttpMgrTask* task);
// Replaces the body with its UTF-8 text (detected charset). A failure code when
// detection or conversion fails.
KEX_RESULT TDisHttpMgrTask_ConvertEntityCharset(THttpRequest* request);
