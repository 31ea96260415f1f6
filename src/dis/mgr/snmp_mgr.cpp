// TDisSnmpMgr: the search (finder, then one task per agent), the tasks running
// their methods, and the cache with its events.
#include "dis/mgr/snmp_mgr.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "dis/base/kex_log.h"
#include "dis/mgr/snmp_walk.h"
#include "dis/mgr/mgr_cache.h"

namespace {

const char* const kEventNames[] = {"DIS_SNMP_MGR_EVENT_ENTRY_CREATED", "DIS_SNMP_MGR_EVENT_ENTRY_DELETED",
                                   "DIS_SNMP_MGR_EVENT_ENTRY_UPDATED", "DIS_SNMP_MGR_EVENT_SEARCH_DONE"};

uint32_t Pix(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

const TDisMgrEventNames kEvents = {"TDisSnmpMgr_SetEventCallback", "Invalid argument.", "TDisSnmpMgr_NotifyEvent",
                                   "callback function is not set.", nullptr};

void Notify(TDisSnmpMgr* self, int32_t event, const TNetAddr* ip, const TDisSnmpData* data) {
  DisMgrEvents_Raise(self, kEvents, event, ip, data);
}

void DeleteTask(TDisSnmpMgrTask* task) {
  while (ListNode* node = TList_First(&task->methods)) {
    auto* method = static_cast<TDisSnmpMethod*>(node->item);
    TList_Remove(&task->methods, node);
    if (node == task->current) TDisSnmpMethod_Cancel(method);
    TDisSnmpMethod_Delete(method);
  }
  if (task->record != nullptr) TDisSnmpData_Delete(task->record);
  std::free(task);
}

void CancelTasks(TDisSnmpMgr* self) {
  while (ListNode* node = TList_First(&self->tasks)) {
    auto* task = static_cast<TDisSnmpMgrTask*>(node->item);
    TList_Remove(&self->tasks, node);
    task->handle = nullptr;
    // A task announcing its record is deleted once the announcement returns.
    if (task->announcing) {
      task->cancelled = true;
    } else {
      DeleteTask(task);
    }
  }
}

bool HasTaskFor(const TDisSnmpMgr* self, const TNetAddr* ip) {
  for (ListNode* n = TList_First(&self->tasks); n != nullptr; n = TList_Next(&self->tasks, n)) {
    if (TNetAddr_IsEqualIP(&static_cast<const TDisSnmpMgrTask*>(n->item)->ip, ip) == 1) return true;
  }
  return false;
}

void OnMethodItem(TDisSnmpMethod*, const TSnmpMibInfo* info, void* owner) {
  auto* task = static_cast<TDisSnmpMgrTask*>(owner);
  if (TDisSnmpData_AddMibInfo(task->record, info) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisSnmpMgr_MethodItemCallback", "TDisSnmpData_AddMibInfo");
  }
}

// Starts the method at `node` and the ones after it until one runs; false
// when one cannot be started.
bool StartFrom(TDisSnmpMgrTask* task, ListNode* node) {
  task->current = node;
  if (TDisSnmpMethod_Start(static_cast<TDisSnmpMethod*>(node->item)) == KEX_E_OK) return true;
  KEX_LOG(KEX_LOG_ERROR, "DisSnmpMgr_MethodEventCallback", "TDisSnmpMethod_Start; pix=[0x%08x]", Pix(node->item));
  task->current = nullptr;
  return false;
}

std::string IpText(const TNetAddr* ip) {
  char text[KEX_NETADDR_TEXT_SIZE];
  return TNetAddr_WriteText(ip, text) < 0 ? std::string("?") : std::string(text);
}

int32_t Answers(const TDisSnmpMgrTask* task) { return task->record != nullptr ? task->record->mibInfos.count : 0; }

// Stores the task's record and announces it: ENTRY_CREATED for a new entry,
// ENTRY_UPDATED otherwise.
void Publish(TDisSnmpMgrTask* task) {
  TDisSnmpMgr* self = task->mgr;
  switch (TDisSnmpMgr_StoreCacheData(self, task->record)) {
    case 1:
      task->published = Answers(task);
      KEX_LOG(KEX_LOG_INFO, "DisSnmpMgr_TaskEventCallback", "SNMP entry created.");
      Notify(self, DIS_SNMP_MGR_EVENT_ENTRY_CREATED, &task->ip, task->record);
      break;
    case 0:
      task->published = Answers(task);
      KEX_LOG(KEX_LOG_INFO, "DisSnmpMgr_TaskEventCallback", "SNMP entry updated.");
      Notify(self, DIS_SNMP_MGR_EVENT_ENTRY_UPDATED, &task->ip, task->record);
      break;
    default: break;
  }
}

void OnMethodEvent(TDisSnmpMethod* method, int32_t result, void* owner) {
  auto* task = static_cast<TDisSnmpMgrTask*>(owner);
  KEX_LOG(KEX_LOG_INFO, "DisSnmpMgr_MethodEventCallback", "SNMP method done; result=[%s]",
          DisSnmpMethodResult_Name(result));
  if (result == DIS_SNMP_METHOD_RESULT_ABORTED) {
    task->aborts++;
    task->partial = true;
    KEX_LOG(KEX_LOG_WARN, "DisSnmpMgr_MethodEventCallback",
            "SNMP method cut off; the record is partial. addr=[%s] method=[%s] oid=[%s] answers=[%d]",
            IpText(&task->ip).c_str(), DisSnmpMethodType_Name(method->methodType), method->oid->text->data,
            Answers(task));
  } else {
    task->aborts = 0;
  }
  // What the agent said so far is kept at once, so a later cut-off loses none of it.
  if (Answers(task) > 0 && Answers(task) != task->published) {
    task->announcing = true;
    Publish(task);
    task->announcing = false;
    if (task->cancelled) {  // a handler cancelled the search
      DeleteTask(task);
      return;
    }
  }
  ListNode* next = task->current != nullptr ? TList_Next(&task->methods, task->current) : nullptr;
  if (next == nullptr || task->aborts >= DIS_SNMP_MGR_ABORTS_TO_GIVE_UP) {
    if (next != nullptr) {
      KEX_LOG(KEX_LOG_WARN, "DisSnmpMgr_MethodEventCallback", "SNMP agent silent; giving up. addr=[%s]",
              IpText(&task->ip).c_str());
    } else {
      KEX_LOG(KEX_LOG_INFO, "DisSnmpMgr_MethodEventCallback", "SNMP method task done");
    }
    task->current = nullptr;
    // An agent that answered nothing before falling silent has no record.
    DisSnmpMgr_TaskEventCallback(task, !(task->partial && task->published < 0));
    return;
  }
  if (!StartFrom(task, next)) DisSnmpMgr_TaskEventCallback(task, false);
}

TDisSnmpMethod* NewMethod(TDisSnmpMgr* self, const TDisSnmpConfItem* item, TDisSnmpMgrTask* task) {
  TDisSnmpMethod* method = nullptr;
  const char* oid = item->oid != nullptr ? item->oid->data : nullptr;
  switch (item->methodType) {
    case DIS_SNMP_METHOD_TYPE_GET:
      method = DisSnmpGet_New(self->base->snmp, &task->ip, oid, OnMethodEvent, OnMethodItem, task);
      break;
    case DIS_SNMP_METHOD_TYPE_GETNEXT:
      method = DisSnmpGetNext_New(self->base->snmp, &task->ip, oid, OnMethodEvent, OnMethodItem, task);
      break;
    case DIS_SNMP_METHOD_TYPE_WALK:
      method = DisSnmpWalk_New(self->base->snmp, &task->ip, oid, OnMethodEvent, OnMethodItem, task);
      break;
    default: break;
  }
  if (method != nullptr) TDisSnmpMethod_SetSessionLimits(method, self->sessionTimeLimitMs, self->sessionRetries);
  return method;
}

}  // namespace

const char* DisSnmpMgrEvent_Name(int32_t event) {
  return Kex_EnumName(kEventNames, 4, event, "DIS_SNMP_MGR_EVENT_<Unknown>");
}

TDisSnmpMgr* DisSnmpMgr_New(TDisBase* base) {
  if (base == nullptr || base->snmp == nullptr || base->netBroadcast == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSnmpMgr_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisSnmpMgr*>(std::calloc(1, sizeof(TDisSnmpMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisSnmpMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->sessionTimeLimitMs = SNMP_SESSION_TIME_LIMIT_MS;
  self->sessionRetries = SNMP_SESSION_RETRIES;
  TList_Initialize(&self->tasks);
  const bool listed = TDisSnmpConfItemList_Initialize(&self->confItems);
  const bool cached = listed && TDisNetAddrMap_Initialize(&self->cache);
  self->finder = cached ? DisSnmpFinder_New(base->netBroadcast) : nullptr;
  if (self->finder == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisSnmpMgr_New", cached ? "DisSnmpFinder_New" : "TDisNetAddrMap_Initialize");
    if (cached) TDisNetAddrMap_Finalize(&self->cache);
    if (listed) TDisSnmpConfItemList_Finalize(&self->confItems);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisSnmpMgr_Delete(TDisSnmpMgr* self) {
  if (self == nullptr) return;
  TDisSnmpMgr_CancelSearch(self);
  TDisSnmpFinder_Delete(self->finder);
  TDisNetAddrMap_Finalize(&self->cache);
  TDisSnmpConfItemList_Finalize(&self->confItems);
  if (self->localAddr != nullptr) TNetAddr_Delete(self->localAddr);
  std::free(self);
}

KEX_RESULT TDisSnmpMgr_SetEventCallback(TDisSnmpMgr* self, TDisSnmpMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisSnmpMgr_SetLocalAddr(TDisSnmpMgr* self, const TNetAddr* addr) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_SetLocalAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  TNetAddr* copy = nullptr;
  if (addr != nullptr && (copy = NetAddr_New(addr)) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpMgr_SetLocalAddr", "NetAddr_New");
    return KEX_E_NOMEM;
  }
  if (self->localAddr != nullptr) TNetAddr_Delete(self->localAddr);
  self->localAddr = copy;
  KEX_LOG(KEX_LOG_INFO, "TDisSnmpMgr_SetLocalAddr", copy != nullptr ? "local address updated." : "local address cleared.");
  return KEX_E_OK;
}

KEX_RESULT TDisSnmpMgr_SetConfItems(TDisSnmpMgr* self, const TDisSnmpConfItemList* items) {
  if (self == nullptr || items == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_SetConfItems", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (items->count == 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_SetConfItems", "SNMP conf items is empty.");
    return KEX_E_INVAL;
  }
  const KEX_RESULT rc = TDisSnmpConfItemList_CopyFrom(&self->confItems, items);
  if (rc != KEX_E_OK) KEX_LOG(KEX_LOG_ERROR, "TDisSnmpMgr_SetConfItems", "TDisSnmpConfItemList_CopyFrom");
  return rc;
}

KEX_RESULT TDisSnmpMgr_SetSessionLimits(TDisSnmpMgr* self, int32_t timeLimitMs, int32_t retries) {
  if (self == nullptr || timeLimitMs <= 0 || retries < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_SetSessionLimits", "Invalid argument.");
    return KEX_E_INVAL;
  }
  self->sessionTimeLimitMs = timeLimitMs;
  self->sessionRetries = retries;
  return KEX_E_OK;
}

KEX_RESULT TDisSnmpMgr_StartSearch(TDisSnmpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_StartSearch", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->confItems.count == 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_StartSearch", "SNMP method info list is empty.");
    return KEX_E_GENERIC;
  }
  if (self->finderRequest != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_StartSearch", "SNMP finder task is now active.");
    return KEX_E_ILLSTAT;
  }
  if (self->tasks.count > 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_StartSearch", "SNMP manager task is now active.");
    return KEX_E_ILLSTAT;
  }
  const KEX_RESULT rc = TDisSnmpMgr_StartFindDevice(self);
  if (rc != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpMgr_StartSearch", "TDisSnmpMgr_StartFindDevice");
    return rc;
  }
  for (TDisNetAddrMapEntry* e = TDisNetAddrMap_Next(&self->cache, nullptr); e != nullptr;
       e = TDisNetAddrMap_Next(&self->cache, e)) {
    e->seen = false;
  }
  self->searching = true;
  return KEX_E_OK;
}

KEX_RESULT TDisSnmpMgr_StartFindDevice(TDisSnmpMgr* self) {
  if (self == nullptr) return KEX_E_INVAL;
  if (self->localAddr != nullptr) {
    char text[KEX_NETADDR_TEXT_SIZE];
    TNetAddr_WriteText(self->localAddr, text);
    KEX_LOG(KEX_LOG_INFO, "TDisSnmpMgr_StartFindDevice", "SNMP finder set the local address; addr=[%s]", text);
  } else {
    KEX_LOG(KEX_LOG_INFO, "TDisSnmpMgr_StartFindDevice", "SNMP finder not set the local address.");
  }
  self->finderRequest = TDisSnmpFinder_StartFind(self->finder, self->localAddr, DisSnmpMgr_FinderEventCallback, self);
  if (self->finderRequest == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpMgr_StartFindDevice", "TDisSnmpFinder_StartFind");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisSnmpMgr_CancelSearch(TDisSnmpMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_CancelSearch", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->finderRequest != nullptr) {
    TDisSnmpFinder_CancelFind(self->finder, self->finderRequest);
    self->finderRequest = nullptr;
    KEX_LOG(KEX_LOG_INFO, "TDisSnmpMgr_CancelSearch", "SNMP finder task canceled.");
  }
  CancelTasks(self);
  self->searching = false;
  return KEX_E_OK;
}

bool TDisSnmpMgr_GetUpdateState(const TDisSnmpMgr* self) {
  return self != nullptr && (self->finderRequest != nullptr || self->tasks.count > 0);
}

KEX_RESULT TDisSnmpMgr_ClearCache(TDisSnmpMgr* self, const TNetAddr* ip) {
  return DisMgrCache_Clear(self != nullptr ? &self->cache : nullptr, ip, "TDisSnmpMgr_ClearCache");
}

KEX_RESULT TDisSnmpMgr_ClearAllCache(TDisSnmpMgr* self) {
  return DisMgrCache_ClearAll(self != nullptr ? &self->cache : nullptr, "TDisSnmpMgr_ClearAllCache");
}

KEX_RESULT TDisSnmpMgr_StartTask(TDisSnmpMgr* self, const TNetAddr* ip) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_StartTask", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (HasTaskFor(self, ip)) {
    KEX_LOG(KEX_LOG_INFO, "TDisSnmpMgr_StartTask", "agent already being read. ignored.");
    return KEX_E_FOUND;
  }
  if (self->tasks.count >= DIS_SNMP_MGR_TASK_LIMIT) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMgr_StartTask", "too many tasks; limit=[%d]", DIS_SNMP_MGR_TASK_LIMIT);
    return KEX_E_ABORT;
  }
  auto* task = static_cast<TDisSnmpMgrTask*>(std::calloc(1, sizeof(TDisSnmpMgrTask)));
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TDisSnmpMgr_StartTask", "memory shortage.");
    return KEX_E_NOMEM;
  }
  task->ip = *ip;
  task->mgr = self;
  task->published = -1;
  TList_Initialize(&task->methods);
  for (ListNode* n = TList_First(&self->confItems); n != nullptr; n = TList_Next(&self->confItems, n)) {
    TDisSnmpMethod* method = NewMethod(self, TGenericList_Item<TDisSnmpConfItem>(n), task);
    if (method == nullptr || TList_InsertAfter(&task->methods, method) == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "TDisSnmpMgr_StartTask", "Failed to create method.");
      TDisSnmpMethod_Delete(method);
      DeleteTask(task);
      return KEX_E_GENERIC;
    }
  }
  task->record = DisSnmpData_New(ip);
  if (task->record == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpMgr_StartTask", "DisSnmpData_New");
    DeleteTask(task);
    return KEX_E_GENERIC;
  }
  ListNode* first = TList_First(&task->methods);
  if (first == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpMgr_StartTask", "SNMP method list is empty.");
    DeleteTask(task);
    return KEX_E_GENERIC;
  }
  task->handle = TList_InsertAfter(&self->tasks, task);
  if (task->handle == nullptr || !StartFrom(task, first)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpMgr_StartTask", "TDisSnmpMethod_Start");
    if (task->handle != nullptr) TList_Remove(&self->tasks, task->handle);
    DeleteTask(task);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisSnmpMgr_StartTask", "SNMP manager task started; pix=[0x%08x] remain=[%d]",
          Pix(task->handle), self->tasks.count);
  return KEX_E_OK;
}

void DisSnmpMgr_FinderEventCallback(int32_t event, ListNode* request, const TNetAddr* ip, uint16_t port,
                                    void* owner) {
  auto* self = static_cast<TDisSnmpMgr*>(owner);
  if (request != self->finderRequest) return;
  switch (event) {
    case DIS_SNMP_FINDER_EVENT_FOUND: {
      if (ip == nullptr) return;
      const uint8_t* a = ip->address;
      KEX_LOG(KEX_LOG_INFO, "DisSnmpMgr_FinderEventCallback", "in_remote_addr=[%d.%d.%d.%d] in_port=[%d]", a[0], a[1],
              a[2], a[3], port);
      const KEX_RESULT rc = TDisSnmpMgr_StartTask(self, ip);
      if (rc != KEX_E_OK && rc != KEX_E_FOUND) {
        KEX_LOG(KEX_LOG_ERROR, "DisSnmpMgr_FinderEventCallback", "TDisSnmpMgr_StartSearch");
      }
      return;
    }
    case DIS_SNMP_FINDER_EVENT_DONE:
    case DIS_SNMP_FINDER_EVENT_FAILED:
      KEX_LOG(KEX_LOG_INFO, "DisSnmpMgr_FinderEventCallback", "SNMP finder ended; event=[%s] remain=[%d]",
              DisSnmpFinderEvent_Name(event), self->tasks.count);
      self->finderRequest = nullptr;
      if (self->tasks.count == 0 && self->searching) TDisSnmpMgr_SearchDone(self);
      return;
    default: return;
  }
}

int32_t TDisSnmpMgr_StoreCacheData(TDisSnmpMgr* self, const TDisSnmpData* record) {
  if (self == nullptr || record == nullptr) return -1;
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(&self->cache, &record->ip);
  const bool created = entry == nullptr;
  if (created) entry = TDisNetAddrMap_Insert(&self->cache, &record->ip);
  if (entry == nullptr) return -1;
  if (TDisNetAddrMapEntry_SetData(entry, record) != KEX_E_OK) {
    if (created) TDisNetAddrMap_RemoveEntry(&self->cache, entry);
    return -1;
  }
  entry->seen = true;
  return created ? 1 : 0;
}

void DisSnmpMgr_TaskEventCallback(TDisSnmpMgrTask* task, bool success) {
  TDisSnmpMgr* self = task->mgr;
  // Unlinked first: an event handler that cancels the search must not meet it.
  const uint32_t pix = Pix(task->handle);
  if (task->handle != nullptr) TList_Remove(&self->tasks, task->handle);
  task->handle = nullptr;
  // A record stored as the task went is not announced a second time unchanged.
  if (success && task->published != Answers(task)) Publish(task);
  if (task->partial && task->published >= 0) {
    KEX_LOG(KEX_LOG_WARN, "DisSnmpMgr_TaskEventCallback", "SNMP record is partial; addr=[%s] answers=[%d]",
            IpText(&task->ip).c_str(), task->published);
  }
  DeleteTask(task);
  KEX_LOG(KEX_LOG_INFO, "DisSnmpMgr_TaskEventCallback", "SNMP manager task done; pix=[0x%08x] remain=[%d]", pix,
          self->tasks.count);
  if (self->tasks.count == 0 && self->finderRequest == nullptr && self->searching) TDisSnmpMgr_SearchDone(self);
}

void TDisSnmpMgr_SearchDone(TDisSnmpMgr* self) {
  if (self == nullptr) return;
  KEX_LOG(KEX_LOG_INFO, "TDisSnmpMgr_SearchDone", "SNMP manager process done.");
  self->searching = false;
  std::vector<TNetAddr> deleted;  // removed first, announced after: a handler may touch the cache
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Next(&self->cache, nullptr);
  while (entry != nullptr) {
    TDisNetAddrMapEntry* next = TDisNetAddrMap_Next(&self->cache, entry);
    if (!entry->seen) {
      const uint8_t* a = entry->ip.address;
      KEX_LOG(KEX_LOG_INFO, "TDisSnmpMgr_SearchDone", "entry not updated. delete the entry. addr=[%d.%d.%d.%d]", a[0],
              a[1], a[2], a[3]);
      deleted.push_back(entry->ip);
      TDisNetAddrMap_RemoveEntry(&self->cache, entry);
    }
    entry = next;
  }
  for (const TNetAddr& ip : deleted) Notify(self, DIS_SNMP_MGR_EVENT_ENTRY_DELETED, &ip, nullptr);
  Notify(self, DIS_SNMP_MGR_EVENT_SEARCH_DONE, nullptr, nullptr);
}
