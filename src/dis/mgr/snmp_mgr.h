// TDisSnmpMgr: the SNMP manager. A search broadcasts for agents (the finder),
// runs the configured methods against every agent that answered (one task per
// agent) and caches one TDisSnmpData per IP; raises created, deleted, updated
// and search-done events.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/mgr/dis_data_snmp.h"
#include "dis/mgr/net_addr_map.h"
#include "dis/mgr/snmp_conf_item.h"
#include "dis/mgr/snmp_finder.h"
#include "dis/mgr/snmp_method.h"
#include "dis/proto/dis_base.h"

enum : int32_t {
  DIS_SNMP_MGR_EVENT_ENTRY_CREATED = 0,  // IP, record
  DIS_SNMP_MGR_EVENT_ENTRY_DELETED = 1,  // IP
  DIS_SNMP_MGR_EVENT_ENTRY_UPDATED = 2,  // IP, record
  DIS_SNMP_MGR_EVENT_SEARCH_DONE = 3,    // nothing
};
const char* DisSnmpMgrEvent_Name(int32_t event);  // "DIS_SNMP_MGR_EVENT_<Unknown>" outside

// Agents read at once: a segment answering the broadcast from ever new
// addresses cannot open sessions without end.
enum : int32_t { DIS_SNMP_MGR_TASK_LIMIT = 256 };

// (event, IP or null, record or null, context); both borrowed for the call.
typedef void (*TDisSnmpMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisSnmpData* data,
                                         void* context);

struct TDisSnmpMgr;

// Aborted methods in a row (time-outs after every retry) that end an agent's
// task: one lost exchange on a lossy line costs one method, not the agent.
enum : int32_t { DIS_SNMP_MGR_ABORTS_TO_GIVE_UP = 2 };

// One agent: its methods run one after another into one record. The record is
// stored (and announced) each time a method has added answers, so what an
// agent said survives a later time-out or the end of the detection.
struct TDisSnmpMgrTask {
  TNetAddr ip;
  TList methods;         // TDisSnmpMethod*, in configuration order
  ListNode* current;     // node of the running method, or null
  TDisSnmpData* record;  // every answer, in arrival order
  TDisSnmpMgr* mgr;
  ListNode* handle;      // node in the manager's task list, or null
  int32_t published;     // answers of the record stored so far, -1 before the first store
  int32_t aborts;        // aborted methods in a row
  bool partial;          // a method was cut off: the record lacks some answers
  bool announcing;       // its record's event runs now (a handler may cancel the search)
  bool cancelled;        // cancelled during that event: deleted when it returns
};

struct TDisSnmpMgr {
  TDisBase* base;  // not owned
  TNetAddr* localAddr;
  TDisSnmpConfItemList confItems;
  TDisSnmpFinder* finder;
  ListNode* finderRequest;  // the search's broadcast, or null
  TList tasks;              // TDisSnmpMgrTask*
  TDisSnmpMgrEventCallback callback;
  void* context;
  TDisNetAddrMap cache;  // TDisSnmpData per IP, with the seen flag
  int32_t sessionTimeLimitMs;
  int32_t sessionRetries;
  bool searching;  // between StartSearch and SEARCH_DONE or CancelSearch
};

TDisSnmpMgr* DisSnmpMgr_New(TDisBase* base);
// Cancels the finder and every task and frees the cache. Not from inside one of
// the manager's own events.
void TDisSnmpMgr_Delete(TDisSnmpMgr* self);
KEX_RESULT TDisSnmpMgr_SetEventCallback(TDisSnmpMgr* self, TDisSnmpMgrEventCallback callback, void* context);
KEX_RESULT TDisSnmpMgr_SetLocalAddr(TDisSnmpMgr* self, const TNetAddr* addr);
// Replaces the configuration by copies of the items; an empty list is refused.
KEX_RESULT TDisSnmpMgr_SetConfItems(TDisSnmpMgr* self, const TDisSnmpConfItemList* items);
// Time limit per try and retries of every session later tasks open (defaults
// SNMP_SESSION_TIME_LIMIT_MS and SNMP_SESSION_RETRIES).
KEX_RESULT TDisSnmpMgr_SetSessionLimits(TDisSnmpMgr* self, int32_t timeLimitMs, int32_t retries);

// KEX_E_GENERIC without configuration; KEX_E_ILLSTAT while the finder or tasks
// run; otherwise starts the broadcast and returns KEX_E_OK.
KEX_RESULT TDisSnmpMgr_StartSearch(TDisSnmpMgr* self);
// Cancels the finder and every task; no event.
KEX_RESULT TDisSnmpMgr_CancelSearch(TDisSnmpMgr* self);
bool TDisSnmpMgr_GetUpdateState(const TDisSnmpMgr* self);
KEX_RESULT TDisSnmpMgr_ClearCache(TDisSnmpMgr* self, const TNetAddr* ip);
KEX_RESULT TDisSnmpMgr_ClearAllCache(TDisSnmpMgr* self);

// The steps, public for tests.
KEX_RESULT TDisSnmpMgr_StartFindDevice(TDisSnmpMgr* self);
// Starts a task for the agent: KEX_E_FOUND when one runs for it already,
// KEX_E_ABORT at the task limit, KEX_E_GENERIC when it cannot start.
KEX_RESULT TDisSnmpMgr_StartTask(TDisSnmpMgr* self, const TNetAddr* ip);
// Creates or replaces the IP's record; 1 when the entry is new, 0 when updated,
// -1 when refused (logged).
int32_t TDisSnmpMgr_StoreCacheData(TDisSnmpMgr* self, const TDisSnmpData* record);
void TDisSnmpMgr_SearchDone(TDisSnmpMgr* self);
void DisSnmpMgr_FinderEventCallback(int32_t event, ListNode* request, const TNetAddr* ip, uint16_t port,
                                    void* owner);
// The end of a task (the task is deleted by it). A successful task stores its
// record unless it was stored unchanged already; a failed one keeps what it
// stored before.
void DisSnmpMgr_TaskEventCallback(TDisSnmpMgrTask* task, bool success);
