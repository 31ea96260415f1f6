// TDisHttpMgrTask: the GET of a device's top page, its 302 chain, the charset
// conversion of the page and the read of its title element.
#include "dis/mgr/http_mgr_task.h"

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <net/if.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dis/base/charset_detector.h"
#include "dis/base/i18n_string.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_sockaddr.h"

namespace {

const char* const kResultNames[] = {"DIS_HTTP_MGR_TASK_SUCCEEDED", "DIS_HTTP_MGR_TASK_NO_RESULT",
                                    "DIS_HTTP_MGR_TASK_FAILED"};

// Ends the task through the manager's completion; the task may be gone afterwards.
void Finish(TDisHttpMgrTask* task, int32_t result) {
  KEX_LOG(KEX_LOG_INFO, "TDisHttpMgrTask_Finish", "task ended; result=[%s]", DisHttpMgrTaskResult_Name(result));
  if (task->completion != nullptr)
    task->completion(task, result, result == DIS_HTTP_MGR_TASK_SUCCEEDED ? task->data : nullptr, task->mgr);
}

void TidyRequest(TDisHttpMgrTask* task) {
  if (task->request == nullptr) return;
  TDisHttp_TidyHttpRequest(task->http, task->request);
  task->request = nullptr;
}

void HttpEventCallback(THttpRequest* request, ListNode* handle, int32_t failure, void* data);

// Sends a GET of url as the task's current request.
bool SendGet(TDisHttpMgrTask* task, const char* url) {
  THttpRequest* request = TDisHttp_MakeHttpRequest(task->http);
  if (request == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttpMgrTask_SendGet", "TDisHttp_MakeHttpRequest");
    return false;
  }
  if (!TString_SetCS(&task->url, url)) {
    TDisHttp_TidyHttpRequest(task->http, request);
    return false;
  }
  task->request = request;
  task->requestHandle = TDisHttp_SendRequest(task->http, request, url, HttpEventCallback, task);
  if (task->requestHandle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttpMgrTask_SendGet", "TDisHttp_SendRequest");
    TidyRequest(task);
    return false;
  }
  return true;
}

// The first header whose name begins with `prefix` (ASCII case ignored).
const THttpHeader* FindHeaderPrefix(const THttpHeaderList* headers, const char* prefix) {
  const size_t length = std::strlen(prefix);
  for (int i = 0; i < THttpHeaderList_Count(headers); ++i) {
    const THttpHeader* header = THttpHeaderList_At(headers, i);
    if (header->name.size() >= length && strncasecmp(header->name.c_str(), prefix, length) == 0) return header;
  }
  return nullptr;
}

void DoRedirect(TDisHttpMgrTask* task) {
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "HTTP manager do HTTP redirect.");
  const THttpHeader* location = FindHeaderPrefix(task->request->headers, "location");
  if (location == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "'Location' header not found. do nothing.");
    Finish(task, DIS_HTTP_MGR_TASK_NO_RESULT);
    return;
  }
  // A device redirecting to itself for ever must not hold the task.
  if (task->redirects >= DIS_HTTP_MGR_REDIRECT_LIMIT) {
    KEX_LOG(KEX_LOG_WARN, "DisHttpMgrTask_HttpEventCallback", "too many redirects; limit=[%d]",
            DIS_HTTP_MGR_REDIRECT_LIMIT);
    Finish(task, DIS_HTTP_MGR_TASK_NO_RESULT);
    return;
  }
  TString next{};
  if (!TString_Initialize(&next, nullptr, 0)) {
    Finish(task, DIS_HTTP_MGR_TASK_FAILED);
    return;
  }
  if (!DisHttpMgrTask_ResolveLocation(task->url.data, location->value.c_str(), &next)) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_HttpEventCallback", "invalid 'Location' header; value=[%.256s]",
            location->value.c_str());
    TString_Finalize(&next);
    Finish(task, DIS_HTTP_MGR_TASK_FAILED);
    return;
  }
  if (!DisHttpMgrTask_IsSameHostRedirect(task->url.data, next.data)) {
    KEX_LOG(KEX_LOG_WARN, "DisHttpMgrTask_HttpEventCallback",
            "redirect to another host not followed; url=[%.512s].", next.data);
    TString_Finalize(&next);
    Finish(task, DIS_HTTP_MGR_TASK_NO_RESULT);
    return;
  }
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback",
          "'Location' header found. send an HTTP request; url=[%.512s].", next.data);
  ++task->redirects;
  TidyRequest(task);
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "HTTP manager send a HTTP request.");
  const bool sent = SendGet(task, next.data);
  TString_Finalize(&next);
  if (!sent) Finish(task, DIS_HTTP_MGR_TASK_FAILED);
}

void DoAuthInfo(TDisHttpMgrTask* task) {
  const THttpHeader* auth = FindHeaderPrefix(task->request->headers, "WWW-Authenticate");
  if (auth == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "'WWW-Authenticate' header not found.");
    Finish(task, DIS_HTTP_MGR_TASK_FAILED);
    return;
  }
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "found 'WWW-Authenticate' header.");
  TString* realm = String_NewSS(auth->value.data(), static_cast<int32_t>(auth->value.size()));
  const bool ok = realm != nullptr && TDisHttpData_SetBasicAuthInfo(task->data, realm) == KEX_E_OK;
  if (realm != nullptr) TString_Delete(realm);
  if (!ok) KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_HttpEventCallback", "TDisHttpData_SetBasicAuthInfo");
  Finish(task, ok ? DIS_HTTP_MGR_TASK_SUCCEEDED : DIS_HTTP_MGR_TASK_FAILED);
}

// --- the title reader ---

void OnStartElement(void* data, const char* name, const char** /*attributes*/, int32_t /*count*/) {
  auto* task = static_cast<TDisHttpMgrTask*>(data);
  if (name == nullptr || strcasecmp(name, "title") != 0) return;
  if (TString_SetCS(&task->elementName, name)) task->inTitle = true;
}

void OnEndElement(void* data, const char* name) {
  auto* task = static_cast<TDisHttpMgrTask*>(data);
  if (name != nullptr && strcasecmp(name, "title") == 0) task->inTitle = false;
}

// Keeps one piece of title text, within the per-record bounds.
void OnCharacters(void* data, const char* text, int32_t length) {
  auto* task = static_cast<TDisHttpMgrTask*>(data);
  if (!task->inTitle || text == nullptr || length <= 0) return;
  const int32_t pieces = task->data->elements.count;
  int32_t take = length;
  if (take > DIS_HTTP_MGR_TITLE_BYTE_LIMIT - task->titleBytes) take = DIS_HTTP_MGR_TITLE_BYTE_LIMIT - task->titleBytes;
  if (take < length) {
    // Cut before a UTF-8 continuation byte so the kept text stays whole characters.
    while (take > 0 && (static_cast<uint8_t>(text[take]) & 0xC0) == 0x80) --take;
  }
  if (pieces >= DIS_HTTP_MGR_TITLE_PIECE_LIMIT || take <= 0) {
    if (!task->titleCut)
      KEX_LOG(KEX_LOG_WARN, "DisHttpMgrTask_OnCharacters", "title text cut; pieces=[%d] bytes=[%d]", pieces,
              task->titleBytes);
    task->titleCut = true;
    return;
  }
  TString* value = String_NewSS(text, take);
  if (value == nullptr) return;
  if (TDisHttpData_AddElementInfo(task->data, &task->elementName, value) == KEX_E_OK) task->titleBytes += take;
  TString_Delete(value);
}

void ParseEventCallback(int32_t failure, ListNode* /*handle*/, TMarkupLangReader* /*reader*/, void* data) {
  auto* task = static_cast<TDisHttpMgrTask*>(data);
  task->parseHandle = nullptr;
  if (failure != 0) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_ParseEventCallback", "failed to parse HTML data.");
    Finish(task, DIS_HTTP_MGR_TASK_FAILED);
    return;
  }
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_ParseEventCallback", "HTML data parsed; elements=[%d]",
          task->data->elements.count);
  Finish(task, DIS_HTTP_MGR_TASK_SUCCEEDED);
}

void StartParse(TDisHttpMgrTask* task) {
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "HTTP manager start to parse HTML data.");
  THttpRequest* request = task->request;
  if (request->body.data == nullptr || request->body.size <= 0) {
    KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "no entity exists.");
    Finish(task, DIS_HTTP_MGR_TASK_NO_RESULT);
    return;
  }
  KEX_RESULT rc = TDisHttpMgrTask_ConvertEntityCharset(request);
  if (rc != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_HttpEventCallback", "TDisHttpMgrTask_ConvertEntityCharset:%s",
            Kex_ErrorCodeName(rc));
    Finish(task, DIS_HTTP_MGR_TASK_FAILED);
    return;
  }
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "start to parse HTML data.");
  TMarkupLangHandlers handlers{};
  handlers.startElement = OnStartElement;
  handlers.endElement = OnEndElement;
  handlers.characters = OnCharacters;
  task->reader = HtmlReader_New(reinterpret_cast<const char*>(request->body.data), request->body.size, &handlers,
                                task);
  if (task->reader == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_HttpEventCallback", "HtmlReader_New");
    Finish(task, DIS_HTTP_MGR_TASK_FAILED);
    return;
  }
  // The bytes are UTF-8 now: tell the parser so, and keep a charset named in
  // the page's own meta element from making it decode them a second time.
  htmlCtxtUseOptions(task->reader->context, MARKUP_HTML_OPTIONS | static_cast<int>(HTML_PARSE_IGNORE_ENC));
  xmlSwitchEncoding(task->reader->context, XML_CHAR_ENCODING_UTF8);
  task->parseHandle = TDisMarkupLangParser_StartParse(task->markupParser, task->reader, ParseEventCallback, task);
  if (task->parseHandle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_HttpEventCallback", "TDisMarkupLangParser_StartParse");
    Finish(task, DIS_HTTP_MGR_TASK_FAILED);
  }
}

void HttpEventCallback(THttpRequest* request, ListNode* /*handle*/, int32_t failure, void* data) {
  auto* task = static_cast<TDisHttpMgrTask*>(data);
  task->requestHandle = nullptr;  // the engine has let go of it
  if (failure != 0 || request == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_HttpEventCallback", "HTTP request failed.");
    Finish(task, DIS_HTTP_MGR_TASK_FAILED);
    return;
  }
  KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "HTTP status code is %d.", request->statusCode);
  switch (request->statusCode) {
    case 200: StartParse(task); return;
    case 302: DoRedirect(task); return;
    case 401: DoAuthInfo(task); return;
    default:
      KEX_LOG(KEX_LOG_INFO, "DisHttpMgrTask_HttpEventCallback", "unsupported status code:%d", request->statusCode);
      Finish(task, DIS_HTTP_MGR_TASK_FAILED);
      return;
  }
}

}  // namespace

const char* DisHttpMgrTaskResult_Name(int32_t result) {
  return Kex_EnumName(kResultNames, 3, result, "DIS_HTTP_MGR_TASK_<Unknown>");
}

TDisHttpMgrTask* DisHttpMgrTask_New(TDisHttp* http, TDisMarkupLangParser* markupParser, const TNetAddr* ip,
                                    uint16_t port, TDisHttpMgrTaskCompletion completion, void* mgr) {
  if (http == nullptr || markupParser == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisHttpMgrTask_New", "invalid argument.");
    return nullptr;
  }
  auto* task = static_cast<TDisHttpMgrTask*>(std::calloc(1, sizeof(TDisHttpMgrTask)));
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisHttpMgrTask_New", "memory shortage.");
    return nullptr;
  }
  if (!TString_Initialize(&task->elementName, nullptr, 0) || !TString_Initialize(&task->url, nullptr, 0)) {
    TString_Finalize(&task->elementName);
    std::free(task);
    return nullptr;
  }
  task->http = http;
  task->markupParser = markupParser;
  task->ip = *ip;
  task->port = port;
  task->completion = completion;
  task->mgr = mgr;
  return task;
}

void TDisHttpMgrTask_Cancel(TDisHttpMgrTask* task) {
  if (task == nullptr) return;
  // The reader reads the request's body: stop it first.
  if (task->parseHandle != nullptr) {
    TDisMarkupLangParser_CancelParse(task->markupParser, task->parseHandle);
    task->parseHandle = nullptr;
    KEX_LOG(KEX_LOG_INFO, "TDisHttpMgrTask_Cancel", "HTML reader canceled.");
  }
  if (task->reader != nullptr) {
    THtmlReader_Delete(task->reader);
    task->reader = nullptr;
    KEX_LOG(KEX_LOG_INFO, "TDisHttpMgrTask_Cancel", "HTML reader deleted.");
  }
  if (task->requestHandle != nullptr) {
    TDisHttp_CancelRequest(task->http, task->requestHandle);
    task->requestHandle = nullptr;
    KEX_LOG(KEX_LOG_INFO, "TDisHttpMgrTask_Cancel", "HTTP request task canceled.");
  }
  if (task->request != nullptr) {
    TidyRequest(task);
    KEX_LOG(KEX_LOG_INFO, "TDisHttpMgrTask_Cancel", "HTTP request deleted.");
  }
}

void TDisHttpMgrTask_Delete(TDisHttpMgrTask* task) {
  if (task == nullptr) return;
  TDisHttpMgrTask_Cancel(task);
  if (task->data != nullptr) TDisHttpData_Delete(task->data);
  TString_Finalize(&task->elementName);
  TString_Finalize(&task->url);
  std::free(task);
}

bool DisHttpMgrTask_MakeURL(const TNetAddr* ip, uint16_t port, TString* url) {
  char text[KEX_NETADDR_TEXT_SIZE];
  if (ip == nullptr || url == nullptr || TNetAddr_WriteText(ip, text) < 0) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_MakeURL", "Failed to make URL string.");
    return false;
  }
  if (port == 0) port = 80;
  // An IPv6 literal in a URL is written in brackets; a link-local one with its
  // zone, the surveyed interface ("%25" is the percent sign escaped).
  const bool v6 = ip->type == KEX_NETADDR_IPV6;
  char zone[IF_NAMESIZE + 3] = "";
  char zoneName[IF_NAMESIZE];
  if (v6 && ip->address[0] == 0xFE && (ip->address[1] & 0xC0) == 0x80 &&
      kexLinkLocalZoneNamePeer(zoneName, sizeof zoneName)) {
    std::snprintf(zone, sizeof zone, "%%25%s", zoneName);
  }
  char out[KEX_NETADDR_TEXT_SIZE + IF_NAMESIZE + 40];
  int n = port == 80 ? std::snprintf(out, sizeof out, "http://%s%s%s%s", v6 ? "[" : "", text, zone, v6 ? "]" : "")
                     : std::snprintf(out, sizeof out, "http://%s%s%s%s:%u", v6 ? "[" : "", text, zone,
                                     v6 ? "]" : "", static_cast<unsigned>(port));
  if (n <= 0 || static_cast<size_t>(n) >= sizeof out || !TString_SetSS(url, out, n)) {
    KEX_LOG(KEX_LOG_ERROR, "DisHttpMgrTask_MakeURL", "Failed to make URL string.");
    return false;
  }
  return true;
}

bool DisHttpMgrTask_ResolveLocation(const char* base, const char* location, TString* url) {
  if (base == nullptr || location == nullptr || url == nullptr || location[0] == '\0') return false;
  CURLU* handle = curl_url();
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisHttpMgrTask_ResolveLocation", "memory shortage.");
    return false;
  }
  char* resolved = nullptr;
  // Setting a URL on a handle that holds one resolves it as a reference against it.
  bool ok = curl_url_set(handle, CURLUPART_URL, base, 0) == CURLUE_OK &&
            curl_url_set(handle, CURLUPART_URL, location, CURLU_URLENCODE) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_URL, &resolved, 0) == CURLUE_OK && resolved != nullptr;
  ok = ok && TString_SetCS(url, resolved);
  curl_free(resolved);
  curl_url_cleanup(handle);
  return ok;
}

namespace {

// The URL's lower-case scheme and host ("" when it has none or does not parse).
bool UrlSchemeAndHost(const char* text, std::string* scheme, std::string* host) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return false;
  char* s = nullptr;
  char* h = nullptr;
  const bool ok = curl_url_set(handle, CURLUPART_URL, text, 0) == CURLUE_OK &&
                  curl_url_get(handle, CURLUPART_SCHEME, &s, 0) == CURLUE_OK &&
                  curl_url_get(handle, CURLUPART_HOST, &h, 0) == CURLUE_OK && s != nullptr && h != nullptr;
  if (ok) {
    scheme->assign(s);
    host->assign(h);
    for (std::string* part : {scheme, host})
      for (char& c : *part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  curl_free(s);
  curl_free(h);
  curl_url_cleanup(handle);
  return ok;
}

}  // namespace

bool DisHttpMgrTask_IsSameHostRedirect(const char* current, const char* next) {
  if (current == nullptr || next == nullptr) return false;
  std::string currentScheme, currentHost, nextScheme, nextHost;
  if (!UrlSchemeAndHost(current, &currentScheme, &currentHost) || !UrlSchemeAndHost(next, &nextScheme, &nextHost))
    return false;
  if (nextScheme != "http" && nextScheme != "https") return false;
  return !nextHost.empty() && nextHost == currentHost;
}

KEX_RESULT TDisHttpMgrTask_StartTask(TDisHttpMgrTask* task) {
  if (task == nullptr) return KEX_E_INVAL;
  task->data = DisHttpData_New(&task->ip);
  if (task->data == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisHttpMgrTask_StartTask", "DisHttpData_New");
    return KEX_E_GENERIC;
  }
  TString url{};
  if (!TString_Initialize(&url, nullptr, 0)) return KEX_E_GENERIC;
  if (!DisHttpMgrTask_MakeURL(&task->ip, task->port, &url)) {
    TString_Finalize(&url);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisHttpMgrTask_StartTask", "HTTP manager request to %s", url.data);
  const bool sent = SendGet(task, url.data);
  TString_Finalize(&url);
  return sent ? KEX_E_OK : KEX_E_GENERIC;
}

KEX_RESULT TDisHttpMgrTask_ConvertEntityCharset(THttpRequest* request) {
  if (request == nullptr || request->body.data == nullptr || request->body.size <= 0) return KEX_E_INVAL;
  TCharsetDetector* detector = CharsetDetector_New();
  if (detector == nullptr) return KEX_E_NOMEM;
  const char* bytes = reinterpret_cast<const char*>(request->body.data);
  const char* charset = nullptr;
  const char* language = nullptr;
  KEX_RESULT rc = TCharsetDetector_Determine(detector, bytes, request->body.size, &charset, &language);
  TI18NString* wide = nullptr;
  TString* utf8 = nullptr;
  if (rc == KEX_E_OK && charset == nullptr) rc = KEX_E_NOTFOUND;
  if (rc == KEX_E_OK) {
    KEX_LOG(KEX_LOG_INFO, "TDisHttpMgrTask_ConvertEntityCharset", "charset=[%s]", charset);
    wide = I18NString_New(bytes, request->body.size, charset);
    if (wide == nullptr) rc = KEX_E_GENERIC;
  }
  if (rc == KEX_E_OK) {
    utf8 = TI18NString_MakeString(wide);
    if (utf8 == nullptr) rc = KEX_E_GENERIC;
  }
  if (rc == KEX_E_OK && !TBuffer_SetBytes(&request->body, utf8->data, utf8->length)) rc = KEX_E_NOMEM;
  if (utf8 != nullptr) TString_Delete(utf8);
  if (wide != nullptr) TI18NString_Delete(wide);
  TCharsetDetector_Delete(detector);
  return rc;
}
