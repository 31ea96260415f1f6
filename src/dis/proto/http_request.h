// THttpRequest: one HTTP(S) GET (or a POST of a small body, for the SOAP
// requests of WS-Discovery devices) on a libcurl easy handle, with the response's
// status code, header lines and body as they arrive. Bodies and header blocks
// are capped so that a device sending without end cannot exhaust memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "dis/base/buffer.h"
#include "dis/base/kex_result.h"
#include "dis/base/tstring.h"
#include "dis/proto/http_header_list.h"

typedef void CURL;
struct curl_slist;

enum THttpReqStat : int32_t {
  HTTP_REQ_STAT_INIT = 0,
  HTTP_REQ_STAT_REQ_CREATED = 1,
  HTTP_REQ_STAT_REQ_SENDING = 2,
  HTTP_REQ_STAT_REQ_SENT = 3,
  HTTP_REQ_STAT_RES_HEADER_RECEIVING = 4,
  HTTP_REQ_STAT_RES_HEADER_RECEIVED = 5,
  HTTP_REQ_STAT_RES_ENTITY_RECEIVING = 6,
  HTTP_REQ_STAT_RES_ENTITY_RECEIVED = 7,
};
const char* HttpReqStat_Name(int32_t stat);

enum : int32_t {
  HTTP_TIME_LIMIT_MS = 30000,
  HTTP_CONNECT_LIMIT_MS = 30000,
  // No device page or description needs more; the rest of a longer body is dropped.
  HTTP_BODY_LIMIT = 1024 * 1024,
  // Total bytes of header lines kept per transfer; a transfer sending more fails.
  HTTP_HEADER_LIMIT = 64 * 1024,
  // Bytes of a request body: a SOAP request to a device is a few hundred.
  HTTP_POST_LIMIT = 16 * 1024,
};

#define HTTP_USER_AGENT "Kexis HTTP Client/2.0"

struct THttpRequest {
  CURL* transfer;
  TString url;
  curl_slist* requestHeaders;  // none by default
  int32_t secure;
  TString userAgent;
  int32_t timeLimit;
  int32_t connectLimit;
  THttpHeaderList* headers;
  int32_t headerBytes;
  int32_t statusCode;
  TBuffer body;
  int32_t bodyTruncated;  // 1 when bytes beyond HTTP_BODY_LIMIT were dropped
  int32_t stat;
  char* postBody;  // null for a GET; owned
  int32_t postLength;
};

THttpRequest* HttpRequest_New();
bool THttpRequest_Initialize(THttpRequest* request);
void THttpRequest_Delete(THttpRequest* request);
void THttpRequest_SetState(THttpRequest* request, int32_t stat);

// Makes the request a POST of a copy of body (at most HTTP_POST_LIMIT bytes)
// with the given Content-Type; before CreateRequest. KEX_E_OK, KEX_E_INVAL,
// KEX_E_ILLSTAT once created, KEX_E_NOMEM.
KEX_RESULT THttpRequest_SetPostBody(THttpRequest* request, const char* contentType, const char* body, int32_t length);
// Sets up the GET (or the POST) of url ("http://" or "https://", compared with case).
KEX_RESULT THttpRequest_CreateRequest(THttpRequest* request, const char* url);
// Releases the transfer handle.
void THttpRequest_CancelRequest(THttpRequest* request);

// One response header line (as libcurl delivers it, CR LF included). False when
// the header block grew beyond HTTP_HEADER_LIMIT.
bool THttpRequest_ParseHeader(THttpRequest* request, std::string_view line);
// Body bytes; false when they cannot be stored (the transfer is then aborted).
bool THttpRequest_HandleReceiveResponse(THttpRequest* request, const void* bytes, int32_t length);
