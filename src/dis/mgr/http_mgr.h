// TDisHttpMgr: fetches a device's top page when its web port is open and keeps,
// per IP, what the page showed: its title pieces or the WWW-Authenticate value
// of a page that asked for a login.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/mgr/dis_data_http.h"
#include "dis/mgr/net_addr_map.h"
#include "dis/proto/dis_base.h"

enum TDisHttpMgrEvent : int32_t {
  DIS_HTTP_MGR_EVENT_CREATED = 0,  // first result for the IP
  DIS_HTTP_MGR_EVENT_UPDATED = 1,  // a result different from the cached one
  DIS_HTTP_MGR_EVENT_FAILED = 2,   // the request produced no result; no record
};
// "DIS_HTTP_MGR_EVENT_CREATED" ... or "DIS_HTTP_MGR_EVENTS_<Unknown>".
const char* DisHttpMgrEvent_Name(int32_t event);

// The record is borrowed for the call (null for FAILED).
typedef void (*TDisHttpMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisHttpData* data,
                                         void* context);

struct TDisHttpMgr {
  TDisBase* base;
  TDisHttpMgrEventCallback callback;
  void* context;
  TList tasks;           // TDisHttpMgrTask*, owned
  TDisNetAddrMap cache;  // of TDisHttpData
};

TDisHttpMgr* DisHttpMgr_New(TDisBase* base);
// Cancels every task (no events) and frees the cache.
void TDisHttpMgr_Delete(TDisHttpMgr* self);
KEX_RESULT TDisHttpMgr_SetEventCallback(TDisHttpMgr* self, TDisHttpMgrEventCallback callback, void* context);
// Starts a new fetch of http://ip[:port]/ (port 0 means 80), even when one for
// the IP runs already. KEX_E_INVAL for an address that is not IPv4 or IPv6;
// KEX_E_GENERIC (no event) when the request cannot be built or sent.
KEX_RESULT TDisHttpMgr_StartRequest(TDisHttpMgr* self, const TNetAddr* ip, uint16_t port);
// Cancels and removes the first task for the IP; KEX_E_NOTFOUND when none.
KEX_RESULT TDisHttpMgr_RevokeRequest(TDisHttpMgr* self, const TNetAddr* ip);
// Cancels and removes every task; no events.
KEX_RESULT TDisHttpMgr_CancelAllRequest(TDisHttpMgr* self);
// Removes the IP's cache entry; KEX_E_OK whether or not there was one.
KEX_RESULT TDisHttpMgr_ClearCache(TDisHttpMgr* self, const TNetAddr* ip);
KEX_RESULT TDisHttpMgr_ClearAllCache(TDisHttpMgr* self);
// Stores a copy of the record for the IP and raises CREATED or UPDATED (nothing
// for an equal record). A failed store is logged and returns its code.
KEX_RESULT TDisHttpMgr_StoreData(TDisHttpMgr* self, const TNetAddr* ip, const TDisHttpData* data);
