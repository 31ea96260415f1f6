// TDisUpnpMgrTask: one UPnP description fetch of the UPnP manager: an HTTP GET
// of the location URL, then the XML read of the body, filling a TDisUpnpData
// with the six kept elements (manufacturer ... friendlyName).
#pragma once

#include <cstdint>

#include "dis/base/tlist.h"
#include "dis/mgr/dis_data_upnp.h"
#include "dis/proto/http_engine.h"
#include "dis/proto/markup_parser.h"

// Index of a kept description element; DIS_UPNP_ELEMENT_NONE for any other.
enum : int32_t {
  DIS_UPNP_ELEMENT_MANUFACTURER = 0,
  DIS_UPNP_ELEMENT_MODEL_NUMBER = 1,
  DIS_UPNP_ELEMENT_MODEL_NAME = 2,
  DIS_UPNP_ELEMENT_DEVICE_TYPE = 3,
  DIS_UPNP_ELEMENT_MODEL_DESCRIPTION = 4,
  DIS_UPNP_ELEMENT_FRIENDLY_NAME = 5,
  DIS_UPNP_ELEMENT_NONE = 6,
};

// Bounds on what one description (device input) can add to a record; real
// devices stay far below both.
enum : int32_t {
  DIS_UPNP_ELEMENTS_PER_RECORD = 256,
  DIS_UPNP_ELEMENT_TEXT_LIMIT = 1024,  // bytes of one value, cut at a UTF-8 boundary
};

// The element's name as the record stores it ("manufacturer" ...), null for NONE.
const char* DisUpnpElement_Name(int32_t index);
// The index of an element name, compared ignoring ASCII case.
int32_t DisUpnpElement_Index(const char* name);

struct TDisUpnpMgrTask;
// The task's end: success with the filled record (borrowed for the call), or
// failure with null. The task must not be used by the task code after this call;
// the owner deletes it (from inside the call is allowed).
typedef void (*TDisUpnpMgrTaskCallback)(TDisUpnpMgrTask* task, bool success, const TDisUpnpData* record,
                                        void* owner);

struct TDisUpnpMgrTask {
  TDisHttp* http;                      // the engine holder's
  TDisMarkupLangParser* markupParser;  // the engine holder's
  TString* url;                        // the location
  TDisUpnpMgrTaskCallback callback;
  void* owner;
  THttpRequest* request;  // kept until the parse ends: the reader reads its body
  ListNode* httpHandle;   // the transfer in progress, or null
  TMarkupLangReader* reader;
  ListNode* parseHandle;  // the parse in progress, or null
  int32_t elementIndex;   // of the last start tag
  TString* text;          // character data of the current element, not yet stored
  TDisUpnpData* record;   // IP of the device, location URL, elements found
  ListNode* handle;       // node in the owner's list, or null
  bool active;            // started by a search (not by a captured message)
  int32_t maxAgeSeconds;  // the announcement's CACHE-CONTROL max-age, -1 for none
  bool limitLogged;       // the element bound was reported once
};

// A task for (ip, url), not started; null (logged) on failure.
TDisUpnpMgrTask* DisUpnpMgrTask_New(TDisHttp* http, TDisMarkupLangParser* markupParser, const TNetAddr* ip,
                                    const char* url, TDisUpnpMgrTaskCallback callback, void* owner, bool active);
// Cancels what runs (no callback) and frees the task.
void TDisUpnpMgrTask_Delete(TDisUpnpMgrTask* task);
// Sends the GET of the URL; KEX_E_OK, or KEX_E_GENERIC (logged) with nothing running.
KEX_RESULT TDisUpnpMgrTask_Start(TDisUpnpMgrTask* task);
// Stops the transfer or the parse in progress; no callback.
void TDisUpnpMgrTask_Cancel(TDisUpnpMgrTask* task);

// The HTTP engine's completion: status 200 with a body starts the XML read; any
// other outcome fails the task.
void DisUpnpMgrTask_HttpEventCallback(THttpRequest* request, ListNode* handle, int32_t failure, void* data);
// Starts the XML read of the body held by the task's request.
KEX_RESULT TDisUpnpMgrTask_StartParseXml(TDisUpnpMgrTask* task);
// The parser engine's completion: success ends the task with its record.
void DisUpnpMgrTask_ParseEventCallback(int32_t failure, ListNode* handle, TMarkupLangReader* reader, void* data);
