// TDisUpnpMgr: search and passive location handling, the fetch tasks and the
// cache with its events.
#include "dis/mgr/upnp_mgr.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/mgr/mgr_events.h"
#include "dis/mgr/mgr_listen.h"
#include "dis/base/tstring.h"

namespace {

const char* const kEventNames[] = {"DIS_UPNP_MGR_EVENT_ENTRY_CREATED", "DIS_UPNP_MGR_EVENT_ENTRY_DELETED",
                                   "DIS_UPNP_MGR_EVENT_ENTRY_UPDATED", "DIS_UPNP_MGR_EVENT_SEARCH_DONE"};

uint32_t Pix(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Its delete stops listening through StopListenPacket, without a warning.
const TDisMgrListenNames kListen = {"TDisUpnpMgr_StartListenPacket", "TDisUpnpMgr_StopListenPacket",
                                    "Invalid argument.", "packet listener already active.",
                                    "packet listener is not active.", nullptr, nullptr};
const TDisMgrEventNames kEvents = {"TDisUpnpMgr_SetEventCallback", "Invalid argument.", "TDisUpnpMgr_NotifyEvent",
                                   "callback function is not set.", nullptr};

void Notify(TDisUpnpMgr* self, int32_t event, const TNetAddr* ip, const TDisUpnpData* data) {
  DisMgrEvents_Raise(self, kEvents, event, ip, data);
}

TList* ListOf(TDisUpnpMgr* self, bool active) { return active ? &self->activeTasks : &self->passiveTasks; }

// Deletes every task of a list without callbacks.
void CancelTasks(TList* list) {
  while (ListNode* node = TList_First(list)) {
    auto* task = static_cast<TDisUpnpMgrTask*>(node->item);
    TList_Remove(list, node);
    task->handle = nullptr;
    TDisUpnpMgrTask_Delete(task);
  }
}

// A running task whose URL is a prefix of `url`.
bool BeingFetched(const TList* list, const char* url) {
  for (ListNode* node = TList_First(list); node != nullptr; node = TList_Next(list, node)) {
    const TString* running = static_cast<const TDisUpnpMgrTask*>(node->item)->url;
    if (std::strncmp(url, running->data, static_cast<size_t>(running->length)) == 0) return true;
  }
  return false;
}

bool HasScheme(const char* url) {
  return std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0;
}

// A location this device's description was fetched from and still valid: not
// fetched again. Its description counts as seen in the running search, and a
// new max-age it announces now applies. A failed fetch waits for its retry.
bool KnownLocation(TDisUpnpMgr* self, const TNetAddr* ip, const char* url, int32_t maxAgeSeconds) {
  const TDisUpnpLocation* known = TDisUpnpLocationCache_Find(&self->locations, url, ip, kexGetTickCountPeer());
  if (known == nullptr) return false;
  if (!known->fetched) return true;
  TDisUpnpCacheEntry* entry = TDisUpnpCacheMap_Lookup(&self->cache, ip);
  if (entry == nullptr) return false;  // its records were cleared or dropped: fetch again
  entry->seen = true;
  TDisUpnpLocationCache_Refresh(&self->locations, url, maxAgeSeconds);
  return true;
}

void CancelTransaction(TDisUpnpMgr* self) {
  if (self->searchHandle != nullptr) TDisSsdp_CancelRequest(self->base->ssdp, self->searchHandle);
  if (self->searchTxn != nullptr) TSsdpTxn_Delete(self->searchTxn);
  self->searchHandle = nullptr;
  self->searchTxn = nullptr;
}

}  // namespace

const char* DisUpnpMgrEvent_Name(int32_t event) {
  return Kex_EnumName(kEventNames, 4, event, "DIS_UPNP_MGR_EVENT_<Unknown>");
}

TDisUpnpMgr* DisUpnpMgr_New(TDisBase* base, TDisPacketListener* listener) {
  if (base == nullptr || base->ssdp == nullptr || base->http == nullptr || base->markupLangParser == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisUpnpMgr_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisUpnpMgr*>(std::calloc(1, sizeof(TDisUpnpMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisUpnpMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->listener = listener;
  TList_Initialize(&self->activeTasks);
  TList_Initialize(&self->passiveTasks);
  if (!TDisUpnpCacheMap_Initialize(&self->cache)) {
    KEX_LOG(KEX_LOG_ERROR, "DisUpnpMgr_New", "TDisUpnpCacheMap_Initialize");
    std::free(self);
    return nullptr;
  }
  TDisUpnpLocationCache_Initialize(&self->locations);
  self->multicastAddr = NetAddr_NewCS("239.255.255.250");
  if (self->multicastAddr == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisUpnpMgr_New", "NetAddr_NewCS: failed to create multicast address.");
    TDisUpnpCacheMap_Finalize(&self->cache);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisUpnpMgr_Delete(TDisUpnpMgr* self) {
  if (self == nullptr) return;
  if (self->listenHandle != nullptr) TDisUpnpMgr_StopListenPacket(self);
  CancelTransaction(self);
  CancelTasks(&self->activeTasks);
  CancelTasks(&self->passiveTasks);
  TDisUpnpCacheMap_Finalize(&self->cache);
  TDisUpnpLocationCache_Finalize(&self->locations);
  if (self->localAddr != nullptr) TNetAddr_Delete(self->localAddr);
  if (self->multicastAddr != nullptr) TNetAddr_Delete(self->multicastAddr);
  std::free(self);
}

KEX_RESULT TDisUpnpMgr_SetEventCallback(TDisUpnpMgr* self, TDisUpnpMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisUpnpMgr_SetLocalAddr(TDisUpnpMgr* self, const TNetAddr* addr) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_SetLocalAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (addr == nullptr) {
    if (self->localAddr != nullptr) TNetAddr_Delete(self->localAddr);
    self->localAddr = nullptr;
    KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_SetLocalAddr", "local address cleared.");
    return KEX_E_OK;
  }
  TNetAddr* copy = NetAddr_New(addr);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgr_SetLocalAddr", "NetAddr_New");
    return KEX_E_NOMEM;
  }
  if (self->localAddr != nullptr) TNetAddr_Delete(self->localAddr);
  self->localAddr = copy;
  KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_SetLocalAddr", "local address updated.");
  return KEX_E_OK;
}

KEX_RESULT TDisUpnpMgr_StartListenPacket(TDisUpnpMgr* self) {
  return DisMgrListen_Start(self, kListen, DIS_PACKET_LISTENER_TYPE_SSDP, DisUpnpMgr_PacketCallback);
}

KEX_RESULT TDisUpnpMgr_StopListenPacket(TDisUpnpMgr* self) {
  const KEX_RESULT rc = DisMgrListen_Stop(self, kListen);
  if (rc == KEX_E_OK) CancelTasks(&self->passiveTasks);
  return rc;
}

KEX_RESULT TDisUpnpMgr_StartSearch(TDisUpnpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_StartSearch", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->searchHandle != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_StartSearch", "Finding SSDP devices.");
    return KEX_E_ILLSTAT;
  }
  if (self->activeTasks.count > 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_StartSearch", "Fetching UPnP device infos.");
    return KEX_E_ILLSTAT;
  }
  if (TDisUpnpMgr_StartFindDevice(self) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgr_StartSearch", "TDisUpnpMgr_StartFindDevice");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisUpnpMgr_StartFindDevice(TDisUpnpMgr* self) {
  if (self == nullptr) return KEX_E_INVAL;
  TSsdpTxn* txn = SsdpTxn_New(self->multicastAddr, self->localAddr);
  if (txn == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgr_StartFindDevice", "SsdpTxn_New");
    return KEX_E_GENERIC;
  }
  ListNode* handle =
      TDisSsdp_SendRequest(self->base->ssdp, txn, DisUpnpMgr_SsdpEventCallback, DisUpnpMgr_SsdpResponseCallback, self);
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgr_StartFindDevice", "TDisSsdp_SendRequest");
    TSsdpTxn_Delete(txn);
    return KEX_E_GENERIC;
  }
  self->searchTxn = txn;
  self->searchHandle = handle;
  self->searching = true;
  TDisUpnpCacheMap_ClearSeen(&self->cache);
  return KEX_E_OK;
}

KEX_RESULT TDisUpnpMgr_CancelSearch(TDisUpnpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_CancelSearch", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->searchHandle != nullptr || self->searchTxn != nullptr) {
    CancelTransaction(self);
    KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_CancelSearch", "SSDP task canceled.");
  }
  CancelTasks(&self->activeTasks);
  self->searching = false;
  return KEX_E_OK;
}

bool TDisUpnpMgr_GetUpdateState(const TDisUpnpMgr* self) {
  return self != nullptr && (self->searchHandle != nullptr || self->activeTasks.count > 0);
}

KEX_RESULT TDisUpnpMgr_ClearCache(TDisUpnpMgr* self, const TNetAddr* ip) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_ClearCache", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (TDisUpnpCacheMap_Remove(&self->cache, ip) == KEX_E_OK) {
    KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_ClearCache", "entry found. cleared.");
  } else {
    KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_ClearCache", "entry not found. ignored.");
  }
  return KEX_E_OK;
}

KEX_RESULT TDisUpnpMgr_ClearAllCache(TDisUpnpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_ClearAllCache", "Invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_ClearAllCache", "clear all entries.");
  TDisUpnpCacheMap_RemoveAll(&self->cache);
  return KEX_E_OK;
}

KEX_RESULT TDisUpnpMgr_StartTask(TDisUpnpMgr* self, const TNetAddr* ip, const char* url, bool active,
                                 int32_t maxAgeSeconds) {
  if (self == nullptr || ip == nullptr || url == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_StartTask", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (BeingFetched(&self->activeTasks, url) || BeingFetched(&self->passiveTasks, url)) return KEX_E_FOUND;
  if (KnownLocation(self, ip, url, maxAgeSeconds)) return KEX_E_FOUND;
  KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_StartTask", "start task; url=[%s]", url);
  if (!HasScheme(url)) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_StartTask", "IPv6 unsupported.");
    return KEX_E_NOTSUPPORTED;
  }
  TList* list = ListOf(self, active);
  if (list->count >= DIS_UPNP_MGR_TASK_LIMIT) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_StartTask", "too many tasks; limit=[%d]", DIS_UPNP_MGR_TASK_LIMIT);
    return KEX_E_ABORT;
  }
  TDisUpnpMgrTask* task = DisUpnpMgrTask_New(self->base->http, self->base->markupLangParser, ip, url,
                                             DisUpnpMgr_TaskEventCallback, self, active);
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgr_StartTask", "DisUpnpMgrTask_New");
    return KEX_E_GENERIC;
  }
  task->maxAgeSeconds = maxAgeSeconds;
  task->handle = TList_InsertAfter(list, task);
  if (task->handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgr_StartTask", "TList_InsertAfter");
    TDisUpnpMgrTask_Delete(task);
    return KEX_E_GENERIC;
  }
  if (TDisUpnpMgrTask_Start(task) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgr_StartTask", "TDisUpnpMgrTask_Start");
    TList_Remove(list, task->handle);
    TDisUpnpMgrTask_Delete(task);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_StartTask", "UPnP manager task started; pix=[0x%08x] remain=[%d] active=[%s]",
          Pix(task->handle), list->count, active ? "TRUE" : "FALSE");
  return KEX_E_OK;
}

void DisUpnpMgr_SsdpResponseCallback(ListNode*, TSsdpTxn*, TSsdpResponse* response, void* data) {
  auto* self = static_cast<TDisUpnpMgr*>(data);
  if (response == nullptr) return;
  int32_t maxAge = -1;
  for (const THttpHeader& header : response->headers.items) {
    if (strcasecmp(header.name.c_str(), "cache-control") != 0) continue;
    maxAge = DisUpnp_ParseMaxAge(header.value.data(), static_cast<int32_t>(header.value.size()));
    break;
  }
  for (const THttpHeader& header : response->headers.items) {
    if (header.name.size() < 8 || strncasecmp(header.name.data(), "location", 8) != 0) continue;
    const KEX_RESULT rc = TDisUpnpMgr_StartTask(self, &response->senderAddr, header.value.c_str(), true, maxAge);
    if (rc == KEX_E_OK || rc == KEX_E_FOUND) break;
  }
}

void DisUpnpMgr_SsdpEventCallback(int32_t failure, ListNode*, TSsdpTxn* txn, void* data) {
  auto* self = static_cast<TDisUpnpMgr*>(data);
  KEX_LOG(KEX_LOG_INFO, "DisUpnpMgr_SsdpEventCallback", "SSDP search ended; failure=[%d] remain=[%d]", failure,
          self->activeTasks.count);
  if (txn != nullptr) TSsdpTxn_Delete(txn);
  if (txn == self->searchTxn) self->searchTxn = nullptr;
  self->searchHandle = nullptr;
  if (self->activeTasks.count == 0 && self->searching) TDisUpnpMgr_SearchDone(self);
}

bool DisUpnpMgr_ParseLocation(const char* text, int32_t length, const char** location, int32_t* locationLength) {
  if (text == nullptr || length <= 0 || location == nullptr || locationLength == nullptr) return false;
  std::string_view rest(text, static_cast<size_t>(length));
  size_t end = rest.find('\n');
  if (end == std::string_view::npos) return false;  // only the first line
  rest.remove_prefix(end + 1);
  while (!rest.empty()) {
    end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    size_t start = 0;
    while (start < line.size() && static_cast<uint8_t>(line[start]) <= 32 && line[start] != 0) ++start;
    line.remove_prefix(start);
    if (line.size() < 8 || strncasecmp(line.data(), "location", 8) != 0) continue;
    const size_t scheme = line.find("http://");
    if (scheme == std::string_view::npos) return false;
    const char* bytes = line.data() + scheme;
    int32_t size = static_cast<int32_t>(line.size() - scheme);
    String_TrimSS(&bytes, &size);
    if (size <= 0) return false;
    *location = bytes;
    *locationLength = size;
    return true;
  }
  return false;
}

void DisUpnpMgr_PacketCallback(const TDisData* data, void* context) {
  auto* self = static_cast<TDisUpnpMgr*>(context);
  if (self == nullptr || TDisData_Type(data) != DIS_DATA_TYPE_SSDP) return;
  auto* ssdp = static_cast<const TDisSsdpData*>(data);
  const TString* body = ssdp->httpBody;
  if (body == nullptr) return;
  const char* location = nullptr;
  int32_t length = 0;
  if (!DisUpnpMgr_ParseLocation(body->data, body->length, &location, &length)) return;
  const std::string url(location, static_cast<size_t>(length));
  TDisUpnpMgr_StartTask(self, &ssdp->ip, url.c_str(), false, DisUpnpMgr_ParseMaxAge(body->data, body->length));
}

int32_t DisUpnpMgr_ParseMaxAge(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return -1;
  std::string_view rest(text, static_cast<size_t>(length));
  size_t end = rest.find('\n');
  if (end == std::string_view::npos) return -1;
  rest.remove_prefix(end + 1);
  static const char kName[] = "cache-control";
  const size_t nameLength = sizeof kName - 1;
  while (!rest.empty()) {
    end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.size() <= nameLength || strncasecmp(line.data(), kName, nameLength) != 0) continue;
    line.remove_prefix(nameLength);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() != ':') continue;
    line.remove_prefix(1);
    return DisUpnp_ParseMaxAge(line.data(), static_cast<int32_t>(line.size()));
  }
  return -1;
}

int32_t TDisUpnpMgr_StoreCacheData(TDisUpnpMgr* self, const TDisUpnpData* record) {
  if (self == nullptr || record == nullptr) return DIS_UPNP_CACHE_STORE_REFUSED;
  return TDisUpnpCacheMap_Store(&self->cache, record);
}

void DisUpnpMgr_TaskEventCallback(TDisUpnpMgrTask* task, bool success, const TDisUpnpData* record, void* owner) {
  auto* self = static_cast<TDisUpnpMgr*>(owner);
  const bool active = task->active;
  TList* list = ListOf(self, active);
  // Unlinked first: an event handler that cancels the search must not meet it.
  if (task->handle != nullptr) TList_Remove(list, task->handle);
  const uint32_t pix = Pix(task->handle);
  task->handle = nullptr;
  bool stored = false;
  if (success && record != nullptr) {
    const int32_t outcome = TDisUpnpMgr_StoreCacheData(self, record);
    stored = outcome != DIS_UPNP_CACHE_STORE_REFUSED;
    switch (outcome) {
      case DIS_UPNP_CACHE_STORED_NEW_ENTRY:
        KEX_LOG(KEX_LOG_INFO, "DisUpnpMgr_TaskEventCallback", "UPnP entry created.");
        Notify(self, DIS_UPNP_MGR_EVENT_ENTRY_CREATED, &record->ip, record);
        break;
      case DIS_UPNP_CACHE_STORED_ADDED:
        KEX_LOG(KEX_LOG_INFO, "DisUpnpMgr_TaskEventCallback", "UPnP entry updated.");
        Notify(self, DIS_UPNP_MGR_EVENT_ENTRY_UPDATED, &record->ip, record);
        break;
      default: break;
    }
  }
  // Noted before the events' handlers could start another fetch of it.
  const TDisUpnpData* fetched = task->record != nullptr ? task->record : record;
  if (fetched != nullptr && task->url != nullptr) {
    TDisUpnpLocationCache_Note(&self->locations, task->url->data, &fetched->ip, kexGetTickCountPeer(),
                               task->maxAgeSeconds, stored);
  }
  KEX_LOG(KEX_LOG_INFO, "DisUpnpMgr_TaskEventCallback", "UPnP task done; pix=[0x%08x] remain=[%d] active=[%s]", pix,
          list->count, active ? "kex_true" : "kex_false");
  TDisUpnpMgrTask_Delete(task);
  if (active && self->activeTasks.count == 0 && self->searchHandle == nullptr && self->searching) {
    TDisUpnpMgr_SearchDone(self);
  }
}

void TDisUpnpMgr_SearchDone(TDisUpnpMgr* self) {
  if (self == nullptr) return;
  KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_SearchDone", "UPnP manager process done.");
  self->searching = false;
  // Removed first, announced after: a handler may touch the cache.
  std::vector<TNetAddr> deleted;
  TDisUpnpCacheEntry* entry = TDisUpnpCacheMap_Next(&self->cache, nullptr);
  while (entry != nullptr) {
    TDisUpnpCacheEntry* next = TDisUpnpCacheMap_Next(&self->cache, entry);
    if (!entry->seen) {
      const uint8_t* a = entry->ip.address;
      KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_SearchDone", "entry not updated. delete the entry. addr=[%d.%d.%d.%d]", a[0],
              a[1], a[2], a[3]);
      deleted.push_back(entry->ip);
      TDisUpnpCacheMap_RemoveEntry(&self->cache, entry);
    }
    entry = next;
  }
  for (const TNetAddr& ip : deleted) Notify(self, DIS_UPNP_MGR_EVENT_ENTRY_DELETED, &ip, nullptr);
  Notify(self, DIS_UPNP_MGR_EVENT_SEARCH_DONE, nullptr, nullptr);
}
