// TDisUpnpMgr: the UPnP manager. Finds description locations by SSDP search
// (active) and in every captured SSDP message (passive), fetches and reads each
// description and caches the records per IP; raises created, deleted, updated
// and search-done events. A location is fetched once and again only when it
// moves to another device or the max-age its device announced runs out, however
// often the device announces it.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/mgr/dis_data_ssdp.h"
#include "dis/mgr/dis_data_upnp.h"
#include "dis/mgr/packet_listener.h"
#include "dis/mgr/upnp_cache_map.h"
#include "dis/mgr/upnp_location_cache.h"
#include "dis/mgr/upnp_mgr_task.h"
#include "dis/proto/dis_base.h"

enum : int32_t {
  DIS_UPNP_MGR_EVENT_ENTRY_CREATED = 0,  // IP, the new record
  DIS_UPNP_MGR_EVENT_ENTRY_DELETED = 1,  // IP
  DIS_UPNP_MGR_EVENT_ENTRY_UPDATED = 2,  // IP, the added record
  DIS_UPNP_MGR_EVENT_SEARCH_DONE = 3,    // nothing
};
const char* DisUpnpMgrEvent_Name(int32_t event);  // "DIS_UPNP_MGR_EVENT_<Unknown>" outside

// Description fetches running at once per list (active, passive): a segment
// flooding announcements with ever new locations cannot open sockets without end.
enum : int32_t { DIS_UPNP_MGR_TASK_LIMIT = 64 };

// (event, IP or null, record or null, context); both pointers are borrowed for the call.
typedef void (*TDisUpnpMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisUpnpData* data,
                                         void* context);

struct TDisUpnpMgr {
  TDisBase* base;                  // not owned
  TDisPacketListener* listener;    // not owned
  ListNode* listenHandle;          // SSDP registration, or null
  TNetAddr* localAddr;             // owned copy, or null
  TNetAddr* multicastAddr;         // 239.255.255.250
  ListNode* searchHandle;          // the SSDP request in progress, or null
  TSsdpTxn* searchTxn;             // its transaction (owned)
  TList activeTasks;               // TDisUpnpMgrTask*, started by the search
  TList passiveTasks;              // TDisUpnpMgrTask*, started from captured messages
  TDisUpnpMgrEventCallback callback;
  void* context;
  TDisUpnpCacheMap cache;
  TDisUpnpLocationCache locations; // what was fetched, until when it is valid
  bool searching;                  // between StartSearch and SEARCH_DONE or CancelSearch
};

// A manager, or null (logged; "NetAddr_NewCS: failed to create multicast address.").
TDisUpnpMgr* DisUpnpMgr_New(TDisBase* base, TDisPacketListener* listener);
// Stops listening, cancels the search and every task, frees the cache. Not from
// inside one of the manager's own events.
void TDisUpnpMgr_Delete(TDisUpnpMgr* self);
KEX_RESULT TDisUpnpMgr_SetEventCallback(TDisUpnpMgr* self, TDisUpnpMgrEventCallback callback, void* context);
// Stores a copy of the address, or clears it (null).
KEX_RESULT TDisUpnpMgr_SetLocalAddr(TDisUpnpMgr* self, const TNetAddr* addr);

// Registers for SSDP packets; KEX_E_ILLSTAT when already listening.
KEX_RESULT TDisUpnpMgr_StartListenPacket(TDisUpnpMgr* self);
// Unregisters and cancels every passive task; KEX_E_ILLSTAT when not listening.
KEX_RESULT TDisUpnpMgr_StopListenPacket(TDisUpnpMgr* self);

// KEX_E_ILLSTAT while a search transaction runs or its fetches remain; else sends
// the M-SEARCH (KEX_E_OK) or KEX_E_GENERIC when it cannot be sent.
KEX_RESULT TDisUpnpMgr_StartSearch(TDisUpnpMgr* self);
// Cancels the transaction and every active task; no event.
KEX_RESULT TDisUpnpMgr_CancelSearch(TDisUpnpMgr* self);
// True while a search transaction or an active task exists.
bool TDisUpnpMgr_GetUpdateState(const TDisUpnpMgr* self);
// Forget one IP's entry or all entries; no events.
KEX_RESULT TDisUpnpMgr_ClearCache(TDisUpnpMgr* self, const TNetAddr* ip);
KEX_RESULT TDisUpnpMgr_ClearAllCache(TDisUpnpMgr* self);

// The steps, public for the core library's tests and this manager's own.
// Sends the search transaction and clears the seen flags.
KEX_RESULT TDisUpnpMgr_StartFindDevice(TDisUpnpMgr* self);
// Starts a fetch of `url` for `ip` unless a running task's URL is a prefix of it
// or the location was fetched from that device and is still valid (KEX_E_FOUND
// then, nothing started; a valid description counts as seen in the running
// search). KEX_E_NOTSUPPORTED for a URL that is not http:// or https://,
// KEX_E_ABORT when the list is at its limit. maxAgeSeconds: the announcement's
// CACHE-CONTROL max-age, -1 for none.
KEX_RESULT TDisUpnpMgr_StartTask(TDisUpnpMgr* self, const TNetAddr* ip, const char* url, bool active,
                                 int32_t maxAgeSeconds = -1);
// Stores a finished record: the TDisUpnpCacheMap_Store outcome.
int32_t TDisUpnpMgr_StoreCacheData(TDisUpnpMgr* self, const TDisUpnpData* record);
// Deletes entries not seen in this search (ENTRY_DELETED each), then SEARCH_DONE.
void TDisUpnpMgr_SearchDone(TDisUpnpMgr* self);

// The SSDP engine's callbacks for the search transaction (data is the manager).
void DisUpnpMgr_SsdpEventCallback(int32_t failure, ListNode* handle, TSsdpTxn* txn, void* data);
void DisUpnpMgr_SsdpResponseCallback(ListNode* handle, TSsdpTxn* txn, TSsdpResponse* response, void* data);
// The packet listener's callback: a captured SSDP message (context is the manager).
void DisUpnpMgr_PacketCallback(const TDisData* data, void* context);
// The end of a fetch (owner is the manager).
void DisUpnpMgr_TaskEventCallback(TDisUpnpMgrTask* task, bool success, const TDisUpnpData* record, void* owner);

// The location of a captured SSDP message: the first line after the first whose
// text (leading blanks skipped) begins with "location" (any case), from its first
// "http://" to the end, trimmed. False when there is none.
bool DisUpnpMgr_ParseLocation(const char* text, int32_t length, const char** location, int32_t* locationLength);
// The max-age of the first CACHE-CONTROL line of a captured SSDP message (after
// the first line), in seconds; -1 when there is none.
int32_t DisUpnpMgr_ParseMaxAge(const char* text, int32_t length);
