// TDisNbnsMgr: sends a NetBIOS node-status query to each device it is asked
// about and keeps, per IP, the host and workgroup names of the answer.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/mgr/dis_data_nbns.h"
#include "dis/mgr/net_addr_map.h"
#include "dis/proto/dis_base.h"

enum TDisNbnsMgrEvent : int32_t {
  DIS_NBNS_MGR_EVENT_CREATED = 0,  // first answer for the IP
  DIS_NBNS_MGR_EVENT_UPDATED = 1,  // an answer different from the cached one
  DIS_NBNS_MGR_EVENT_FAILED = 2,   // no answer, or one without names; no record
};
// "DIS_NBNS_MGR_EVENT_CREATED" ... or "DIS_NBNS_MGR_EVENTS_<Unknown>".
const char* DisNbnsMgrEvent_Name(int32_t event);

// The record is borrowed for the call (null for FAILED).
typedef void (*TDisNbnsMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisNbnsData* data,
                                         void* context);

struct TDisNbnsMgrTask;
// Called once when the task's query ended; data (borrowed) is null when the
// query gave no record.
typedef void (*TDisNbnsMgrTaskCompletion)(TDisNbnsMgrTask* task, const TDisNbnsData* data, void* mgr);

struct TDisNbnsMgrTask {
  TDisBase* base;
  TNbnsMessage* msg;
  ListNode* handle;  // the engine's, while the query runs
  TDisNbnsMgrTaskCompletion completion;
  void* mgr;
  ListNode* node;  // in the manager's task list
  TNetAddr ip;
};

struct TDisNbnsMgr {
  TDisBase* base;
  TNetAddr localAddr;  // type 0 until set
  TDisNbnsMgrEventCallback callback;
  void* context;
  TList tasks;           // TDisNbnsMgrTask*, owned
  TDisNetAddrMap cache;  // of TDisNbnsData
};

TDisNbnsMgr* DisNbnsMgr_New(TDisBase* base);
// Cancels every task (no events) and frees the cache.
void TDisNbnsMgr_Delete(TDisNbnsMgr* self);
KEX_RESULT TDisNbnsMgr_SetEventCallback(TDisNbnsMgr* self, TDisNbnsMgrEventCallback callback, void* context);
// Copies the address the queries are sent from; KEX_E_INVAL ("invalid address.")
// unless it is IPv4 or IPv6.
KEX_RESULT TDisNbnsMgr_SetLocalAddrInfo(TDisNbnsMgr* self, const TNetAddr* addr);
// Sends a node-status query to ip. KEX_E_GENERIC (no event) when it cannot be
// built or sent.
KEX_RESULT TDisNbnsMgr_StartRequest(TDisNbnsMgr* self, const TNetAddr* ip);
// Cancels and removes the first task for the IP; KEX_E_NOTFOUND when none.
KEX_RESULT TDisNbnsMgr_RevokeRequest(TDisNbnsMgr* self, const TNetAddr* ip);
KEX_RESULT TDisNbnsMgr_CancelAllRequest(TDisNbnsMgr* self);
KEX_RESULT TDisNbnsMgr_ClearCache(TDisNbnsMgr* self, const TNetAddr* ip);
KEX_RESULT TDisNbnsMgr_ClearAllCache(TDisNbnsMgr* self);
// Stores a copy of the record: CREATED for a new IP, nothing for an equal
// record, UPDATED for a different one. A failed store returns its code.
KEX_RESULT TDisNbnsMgr_StoreData(TDisNbnsMgr* self, const TNetAddr* ip, const TDisNbnsData* data);

// The engine's completion of a task's query (data is the task).
void DisNbnsMgrTask_NbnsEventCallback(TNbnsMessage* msg, ListNode* handle, int32_t failure, void* data);
