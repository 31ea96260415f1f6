// TDisUpnpMgrTask: the fetch and the XML read of one UPnP device description.
#include "dis/mgr/upnp_mgr_task.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/tstring.h"

namespace {

const char* const kElementNames[] = {"manufacturer", "modelNumber",      "modelName",
                                     "deviceType",   "modelDescription", "friendlyName"};

// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
int32_t Utf8Cut(const char* text, int32_t length, int32_t limit) {
  if (length <= limit) return length;
  int32_t cut = limit;
  while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void Finish(TDisUpnpMgrTask* task, bool success) {
  // The callback may delete the task: nothing is touched afterwards.
  task->callback(task, success, success ? task->record : nullptr, task->owner);
}

// Stores the character data gathered for the current element, trimmed, as one element.
void FlushText(TDisUpnpMgrTask* task) {
  if (task->text == nullptr || task->text->length == 0) return;
  const char* bytes = task->text->data;
  int32_t length = task->text->length;
  String_TrimSS(&bytes, &length);
  const char* name = DisUpnpElement_Name(task->elementIndex);
  if (length > 0 && name != nullptr) {
    if (task->record->elements.count >= DIS_UPNP_ELEMENTS_PER_RECORD) {
      if (!task->limitLogged) {
        KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgrTask_StartParseXml", "too many elements; limit=[%d] url=[%s]",
                DIS_UPNP_ELEMENTS_PER_RECORD, task->url->data);
        task->limitLogged = true;
      }
    } else {
      TString key{}, value{};
      length = Utf8Cut(bytes, length, DIS_UPNP_ELEMENT_TEXT_LIMIT);
      if (TString_Initialize(&key, name, static_cast<int32_t>(strlen(name))) &&
          TString_Initialize(&value, bytes, length)) {
        if (TDisUpnpData_AddElementInfo(task->record, &key, &value) != KEX_E_OK) {
          KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgrTask_StartParseXml", "TDisUpnpData_AddElementInfo");
        }
      }
      TString_Finalize(&key);
      TString_Finalize(&value);
    }
  }
  TString_SetSS(task->text, "", 0);
}

void OnStartElement(void* data, const char* name, const char**, int32_t) {
  auto* task = static_cast<TDisUpnpMgrTask*>(data);
  FlushText(task);
  task->elementIndex = DisUpnpElement_Index(name);
}

void OnEndElement(void* data, const char*) { FlushText(static_cast<TDisUpnpMgrTask*>(data)); }

// The reader may hand one text in pieces (around entity references); the pieces
// of one element are joined, up to a little more than the stored limit.
void OnCharacters(void* data, const char* text, int32_t length) {
  auto* task = static_cast<TDisUpnpMgrTask*>(data);
  if (task->elementIndex == DIS_UPNP_ELEMENT_NONE || length <= 0) return;
  const int32_t room = 2 * DIS_UPNP_ELEMENT_TEXT_LIMIT - task->text->length;
  if (room <= 0) return;
  TString_AppendSS(task->text, text, length < room ? length : room);
}

void OnEndDocument(void* data) { FlushText(static_cast<TDisUpnpMgrTask*>(data)); }

const TMarkupLangHandlers kHandlers = {nullptr, OnEndDocument, OnStartElement, OnEndElement, OnCharacters};

}  // namespace

const char* DisUpnpElement_Name(int32_t index) {
  return index >= 0 && index < DIS_UPNP_ELEMENT_NONE ? kElementNames[index] : nullptr;
}

int32_t DisUpnpElement_Index(const char* name) {
  if (name == nullptr) return DIS_UPNP_ELEMENT_NONE;
  for (int32_t i = 0; i < DIS_UPNP_ELEMENT_NONE; ++i) {
    if (strcasecmp(name, kElementNames[i]) == 0) return i;
  }
  return DIS_UPNP_ELEMENT_NONE;
}

TDisUpnpMgrTask* DisUpnpMgrTask_New(TDisHttp* http, TDisMarkupLangParser* markupParser, const TNetAddr* ip,
                                    const char* url, TDisUpnpMgrTaskCallback callback, void* owner, bool active) {
  if (http == nullptr || markupParser == nullptr || ip == nullptr || url == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisUpnpMgrTask_New", "Invalid argument.");
    return nullptr;
  }
  auto* task = static_cast<TDisUpnpMgrTask*>(std::calloc(1, sizeof(TDisUpnpMgrTask)));
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisUpnpMgrTask_New", "memory shortage.");
    return nullptr;
  }
  task->http = http;
  task->markupParser = markupParser;
  task->callback = callback;
  task->owner = owner;
  task->active = active;
  task->elementIndex = DIS_UPNP_ELEMENT_NONE;
  task->url = String_NewCS(url);
  task->text = String_NewCS("");
  if (task->url != nullptr && task->text != nullptr) task->record = DisUpnpData_New(ip, task->url);
  if (task->record == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisUpnpMgrTask_New", "DisUpnpData_New");
    TDisUpnpMgrTask_Delete(task);
    return nullptr;
  }
  return task;
}

void TDisUpnpMgrTask_Cancel(TDisUpnpMgrTask* task) {
  if (task == nullptr) return;
  if (task->httpHandle != nullptr) {
    TDisHttp_CancelRequest(task->http, task->httpHandle);
    task->httpHandle = nullptr;
  }
  if (task->parseHandle != nullptr) {
    TDisMarkupLangParser_CancelParse(task->markupParser, task->parseHandle);
    task->parseHandle = nullptr;
  }
}

void TDisUpnpMgrTask_Delete(TDisUpnpMgrTask* task) {
  if (task == nullptr) return;
  TDisUpnpMgrTask_Cancel(task);
  if (task->reader != nullptr) TMarkupLangReader_Delete(task->reader);
  if (task->request != nullptr) TDisHttp_TidyHttpRequest(task->http, task->request);
  if (task->record != nullptr) TDisUpnpData_Delete(task->record);
  if (task->url != nullptr) TString_Delete(task->url);
  if (task->text != nullptr) TString_Delete(task->text);
  std::free(task);
}

KEX_RESULT TDisUpnpMgrTask_Start(TDisUpnpMgrTask* task) {
  if (task == nullptr || task->request != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgrTask_Start", "Invalid argument.");
    return KEX_E_INVAL;
  }
  task->request = TDisHttp_MakeHttpRequest(task->http);
  if (task->request == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgrTask_Start", "TDisHttp_MakeHttpRequest");
    return KEX_E_GENERIC;
  }
  task->httpHandle =
      TDisHttp_SendRequest(task->http, task->request, task->url->data, DisUpnpMgrTask_HttpEventCallback, task);
  if (task->httpHandle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgrTask_Start", "TDisHttp_SendRequest");
    TDisHttp_TidyHttpRequest(task->http, task->request);
    task->request = nullptr;
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

void DisUpnpMgrTask_HttpEventCallback(THttpRequest* request, ListNode*, int32_t failure, void* data) {
  auto* task = static_cast<TDisUpnpMgrTask*>(data);
  task->httpHandle = nullptr;
  task->request = request;  // the same request; freed with the task
  if (failure != 0) {
    Finish(task, false);
    return;
  }
  KEX_LOG(KEX_LOG_INFO, "DisUpnpMgrTask_HttpEventCallback", "scode=[%d]", request->statusCode);
  if (request->statusCode != 200) {
    KEX_LOG(KEX_LOG_INFO, "DisUpnpMgrTask_HttpEventCallback", "HTTP status code is not 200. ignored.");
    Finish(task, false);
    return;
  }
  if (request->body.size <= 0) {
    KEX_LOG(KEX_LOG_INFO, "DisUpnpMgrTask_HttpEventCallback", "No XML data exists.");
    Finish(task, false);
    return;
  }
  if (TDisUpnpMgrTask_StartParseXml(task) != KEX_E_OK) Finish(task, false);
}

KEX_RESULT TDisUpnpMgrTask_StartParseXml(TDisUpnpMgrTask* task) {
  if (task == nullptr || task->request == nullptr || task->reader != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgrTask_StartParseXml", "Invalid argument.");
    return KEX_E_INVAL;
  }
  const TBuffer* body = &task->request->body;
  task->reader = XmlReader_New(reinterpret_cast<const char*>(body->data), static_cast<int32_t>(body->size),
                               &kHandlers, task);
  if (task->reader == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgrTask_StartParseXml", "XmlReader_New");
    return KEX_E_GENERIC;
  }
  task->parseHandle =
      TDisMarkupLangParser_StartParse(task->markupParser, task->reader, DisUpnpMgrTask_ParseEventCallback, task);
  if (task->parseHandle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgrTask_StartParseXml", "TDisMarkupLangParser_StartParse");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

void DisUpnpMgrTask_ParseEventCallback(int32_t failure, ListNode*, TMarkupLangReader*, void* data) {
  auto* task = static_cast<TDisUpnpMgrTask*>(data);
  task->parseHandle = nullptr;
  if (failure == 0) FlushText(task);
  Finish(task, failure == 0);
}
