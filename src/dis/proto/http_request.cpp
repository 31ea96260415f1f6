// Transfer settings, header-line parsing and body storage of an HTTP request.
#include "dis/proto/http_request.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dis/base/kex_log.h"

namespace {

const char* const kStatNames[] = {
    "HTTP_REQ_STAT_INIT",     "HTTP_REQ_STAT_REQ_CREATED",          "HTTP_REQ_STAT_REQ_SENDING",
    "HTTP_REQ_STAT_REQ_SENT", "HTTP_REQ_STAT_RES_HEADER_RECEIVING", "HTTP_REQ_STAT_RES_HEADER_RECEIVED",
    "HTTP_REQ_STAT_RES_ENTITY_RECEIVING", "HTTP_REQ_STAT_RES_ENTITY_RECEIVED"};

size_t HeaderFunction(char* bytes, size_t size, size_t count, void* data) {
  auto* request = static_cast<THttpRequest*>(data);
  const size_t length = size * count;
  return THttpRequest_ParseHeader(request, std::string_view(bytes, length)) ? length : 0;
}

size_t BodyFunction(char* bytes, size_t size, size_t count, void* data) {
  auto* request = static_cast<THttpRequest*>(data);
  const size_t length = size * count;
  if (length > static_cast<size_t>(INT32_MAX)) return 0;
  return THttpRequest_HandleReceiveResponse(request, bytes, static_cast<int32_t>(length)) ? length : 0;
}

}  // namespace

const char* HttpReqStat_Name(int32_t stat) {
  return stat >= 0 && stat <= HTTP_REQ_STAT_RES_ENTITY_RECEIVED ? kStatNames[stat] : "HTTP_REQ_STAT_<Unknown>";
}

bool THttpRequest_Initialize(THttpRequest* request) {
  if (request == nullptr) return false;
  *request = THttpRequest{};
  request->transfer = curl_easy_init();
  if (request->transfer == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "THttpRequest_Initialize", "curl_easy_init");
    return false;
  }
  request->timeLimit = HTTP_TIME_LIMIT_MS;
  request->connectLimit = HTTP_CONNECT_LIMIT_MS;
  bool ok = TBuffer_Initialize(&request->body, nullptr, 0);
  if (!ok) KEX_LOG(KEX_LOG_ERROR, "THttpRequest_Initialize", "Buffer_New");
  if (ok) {
    request->headers = new (std::nothrow) THttpHeaderList();
    ok = request->headers != nullptr && THttpHeaderList_Initialize(request->headers);
    if (!ok) KEX_LOG(KEX_LOG_ERROR, "THttpRequest_Initialize", "THttpHeaderList_Initialize");
  }
  if (ok) {
    ok = TString_Initialize(&request->userAgent, HTTP_USER_AGENT, static_cast<int32_t>(strlen(HTTP_USER_AGENT))) &&
         TString_Initialize(&request->url, "", 0);
    if (!ok) KEX_LOG(KEX_LOG_ERROR, "THttpRequest_Initialize", "FixedString_NewCS");
  }
  if (!ok) {
    curl_easy_cleanup(request->transfer);
    TBuffer_Finalize(&request->body);
    delete request->headers;
    TString_Finalize(&request->userAgent);
    *request = THttpRequest{};
    return false;
  }
  return true;
}

THttpRequest* HttpRequest_New() {
  auto* request = static_cast<THttpRequest*>(calloc(1, sizeof(THttpRequest)));
  if (request == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "HttpRequest_New", "memory shortage.");
    return nullptr;
  }
  if (!THttpRequest_Initialize(request)) {
    free(request);
    return nullptr;
  }
  return request;
}

void THttpRequest_Delete(THttpRequest* request) {
  if (request == nullptr) return;
  if (request->transfer != nullptr) curl_easy_cleanup(request->transfer);
  if (request->requestHeaders != nullptr) curl_slist_free_all(request->requestHeaders);
  std::free(request->postBody);
  TString_Finalize(&request->url);
  TString_Finalize(&request->userAgent);
  delete request->headers;
  TBuffer_Finalize(&request->body);
  free(request);
}

void THttpRequest_SetState(THttpRequest* request, int32_t stat) {
  if (request->stat != stat)
    KEX_LOG(KEX_LOG_DEBUG, "THttpRequest_SetState", "HTTP request state changed; [%s]->[%s]",
            HttpReqStat_Name(request->stat), HttpReqStat_Name(stat));
  request->stat = stat;
}

KEX_RESULT THttpRequest_SetPostBody(THttpRequest* request, const char* contentType, const char* body, int32_t length) {
  if (request == nullptr || contentType == nullptr || body == nullptr || length < 0 || length > HTTP_POST_LIMIT ||
      std::strpbrk(contentType, "\r\n") != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "THttpRequest_SetPostBody", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (request->stat != HTTP_REQ_STAT_INIT || request->postBody != nullptr) return KEX_E_ILLSTAT;
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "THttpRequest_SetPostBody", "Memory shortage.");
    return KEX_E_NOMEM;
  }
  std::memcpy(copy, body, static_cast<size_t>(length));
  copy[length] = '\0';
  const std::string type = std::string("Content-Type: ") + contentType;
  // No "Expect: 100-continue" round trip: devices answer the body at once.
  curl_slist* headers = curl_slist_append(request->requestHeaders, type.c_str());
  if (headers != nullptr) {
    request->requestHeaders = headers;
    headers = curl_slist_append(request->requestHeaders, "Expect:");
  }
  if (headers == nullptr) {
    std::free(copy);
    KEX_LOG(KEX_LOG_ERROR, "THttpRequest_SetPostBody", "curl_slist_append");
    return KEX_E_NOMEM;
  }
  request->requestHeaders = headers;
  request->postBody = copy;
  request->postLength = length;
  return KEX_E_OK;
}

KEX_RESULT THttpRequest_CreateRequest(THttpRequest* request, const char* url) {
  if (request == nullptr || url == nullptr) return KEX_E_INVAL;
  if (request->stat != HTTP_REQ_STAT_INIT) {
    KEX_LOG(KEX_LOG_ERROR, "THttpRequest_CreateRequest", "Invalid state; stat=[%s]", HttpReqStat_Name(request->stat));
    return KEX_E_ILLSTAT;
  }
  const bool secure = strncmp(url, "https://", 8) == 0;
  if (!secure && strncmp(url, "http://", 7) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "THttpRequest_CreateRequest", "Invalid URL scheme.");
    return KEX_E_INVAL;
  }
  if (!TString_SetCS(&request->url, url)) {
    KEX_LOG(KEX_LOG_ERROR, "THttpRequest_CreateRequest", "FixedString_NewCS");
    return KEX_E_GENERIC;
  }
  request->secure = secure ? 1 : 0;
  CURL* t = request->transfer;
  bool ok = curl_easy_setopt(t, CURLOPT_HTTPHEADER, request->requestHeaders) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_URL, request->url.data) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_HEADERFUNCTION, HeaderFunction) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_HEADERDATA, request) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_USERAGENT, request->userAgent.data) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_TIMEOUT_MS, static_cast<long>(request->timeLimit)) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request->connectLimit)) == CURLE_OK &&
            (request->postBody == nullptr
                 ? curl_easy_setopt(t, CURLOPT_HTTPGET, 1L) == CURLE_OK
                 : curl_easy_setopt(t, CURLOPT_POSTFIELDSIZE, static_cast<long>(request->postLength)) == CURLE_OK &&
                       curl_easy_setopt(t, CURLOPT_POSTFIELDS, request->postBody) == CURLE_OK) &&
            curl_easy_setopt(t, CURLOPT_WRITEFUNCTION, BodyFunction) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_WRITEDATA, request) == CURLE_OK &&
            // Devices of the household are reached directly, never through a proxy
            // that the environment may name; redirects are not followed (they are results).
            curl_easy_setopt(t, CURLOPT_PROXY, "") == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  // Household devices present self-signed certificates; nothing secret is sent to them.
  if (ok && secure)
    ok = curl_easy_setopt(t, CURLOPT_SSL_VERIFYPEER, 0L) == CURLE_OK &&
         curl_easy_setopt(t, CURLOPT_SSL_VERIFYHOST, 0L) == CURLE_OK;
  if (!ok) {
    KEX_LOG(KEX_LOG_ERROR, "THttpRequest_CreateRequest", "curl_easy_setopt");
    return KEX_E_GENERIC;
  }
  THttpRequest_SetState(request, HTTP_REQ_STAT_REQ_CREATED);
  return KEX_E_OK;
}

void THttpRequest_CancelRequest(THttpRequest* request) {
  if (request == nullptr) return;
  if (request->transfer != nullptr) curl_easy_cleanup(request->transfer);
  request->transfer = nullptr;
  KEX_LOG(KEX_LOG_INFO, "THttpRequest_CancelRequest", "HTTP request canceled;");
}

bool THttpRequest_ParseHeader(THttpRequest* request, std::string_view raw) {
  if (request == nullptr) return false;
  request->headerBytes += static_cast<int32_t>(raw.size() > HTTP_HEADER_LIMIT ? HTTP_HEADER_LIMIT + 1 : raw.size());
  if (request->headerBytes > HTTP_HEADER_LIMIT) {
    KEX_LOG(KEX_LOG_WARN, "THttpRequest_ParseHeader", "HTTP header too long; url=[%s]", request->url.data);
    return false;
  }
  THttpRequest_SetState(request, HTTP_REQ_STAT_RES_HEADER_RECEIVING);
  std::string_view line = HttpText_Trim(raw);
  if (THttpHeaderList_AddLine(request->headers, line)) return true;
  // A status line: "HTTP/1.1 200 OK", also without a reason phrase. Each new
  // status line (interim responses first) replaces the code.
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return true;
  std::string_view rest = HttpText_Trim(line.substr(blank + 1));
  std::string code(rest.substr(0, rest.find(' ')));
  if (code.size() == 3 && code.find_first_not_of("0123456789") == std::string::npos)
    request->statusCode = static_cast<int32_t>(strtol(code.c_str(), nullptr, 10));
  return true;
}

bool THttpRequest_HandleReceiveResponse(THttpRequest* request, const void* bytes, int32_t length) {
  if (request == nullptr) return false;
  THttpRequest_SetState(request, HTTP_REQ_STAT_RES_ENTITY_RECEIVING);
  const int32_t room = HTTP_BODY_LIMIT - request->body.size;
  if (length > room) {
    // Keep what fits and end the transfer; the engine reports it as complete.
    if (room > 0 && !TBuffer_Append(&request->body, bytes, room)) {
      KEX_LOG(KEX_LOG_ERROR, "THttpRequest_HandleReceiveResponse", "TBuffer_Append");
      return false;
    }
    request->bodyTruncated = 1;
    KEX_LOG(KEX_LOG_WARN, "THttpRequest_HandleReceiveResponse", "HTTP body truncated; limit=[%d] url=[%s]",
            HTTP_BODY_LIMIT, request->url.data);
    return false;
  }
  if (!TBuffer_Append(&request->body, bytes, length)) {
    KEX_LOG(KEX_LOG_ERROR, "THttpRequest_HandleReceiveResponse", "TBuffer_Append");
    return false;
  }
  return true;
}
