// TDisArp, the ARP engine: one ARP request per task on the selected adapter,
// reporting the reply, a time-out or a failure. Requests go out one per token of
// the probe budget; one listener on the adapter's capture channel hears every
// reply and matches it to its request as it arrives; an address silent for
// 1000 ms is asked once more before it counts as timed out. Driven by the host
// through TDisArp_Progress, which says when it wants the next call.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/base/probe_budget.h"
#include "dis/base/tstring.h"
#include "dis/proto/arp_cb.h"
#include "dis/proto/arp_message.h"

enum : int32_t {
  DIS_ARP_TASK_LIMIT = 4096,     // tasks looked at per progress call
  DIS_ARP_REPLY_POLL_MS = 20,    // how often replies are collected while requests wait
  DIS_ARP_IDLE_WAKE_MS = 100,    // the longest pause between progress calls
};

// Completion kinds.
enum TDisArpResult : int32_t {
  DIS_ARP_RESULT_REPLY = 0,     // a reply arrived (reply valid during the call only)
  DIS_ARP_RESULT_TIMEDOUT = 1,  // no reply within the time limit
  DIS_ARP_RESULT_FAILED = 2,    // the task failed
};
// "DIS_ARP_RESULT_REPLY" ... ; "DIS_ARP_RESULT_<Unknown>" otherwise.
const char* DisArpResult_Name(int32_t kind);

// Completion: (kind, request, reply or null, task handle, user data). The task
// has already been removed: the handle is stale, and the reply is valid during
// the call only.
typedef void (*TDisArpCallback)(int32_t kind, const TARPMessage* request,
                                const TARPMessage* reply, ListNode* handle, void* userData);

struct TDisArpTask {
  TARPMessage* request;  // own copy
  TARPCommDesc* desc;    // null until the first progress step
  TString* nicId;        // capture device name (own copy)
  TDisArpCallback callback;
  void* userData;
  int32_t outcome;       // completion kind to report on removal, -1 for none
};

struct TDisArp {
  TARPCB* cb;
  TDisTaskQueue queue;       // TDisArpTaskList
  TDisProbeBudget* budget;   // one token per request sent; null sends unpaced
  uint32_t wakeMs;           // set by each progress call: when the next one is due
  int32_t firstWaiting;      // tasks whose first request waits (counted per progress call)
};

TDisArp* DisArp_New();
bool TDisArp_Initialize(TDisArp* arp);
// Drops pending tasks without completion (their captures are closed).
void TDisArp_Delete(TDisArp* arp);
KEX_RESULT TDisArp_SetResumeCallback(TDisArp* arp, TDisResumeCallback callback, void* data);
// The budget every request (and retry) takes a token from; null for none.
KEX_RESULT TDisArp_SetProbeBudget(TDisArp* arp, TDisProbeBudget* budget);

// Queues one request (message and adapter are copied); task handle or null.
ListNode* TDisArp_SendMessage(TDisArp* arp, const TARPMessage* msg, const TString* nicId,
                              TDisArpCallback callback, void* userData);
// Removes the task without completion (closing its capture); KEX_E_OK.
KEX_RESULT TDisArp_CancelMessage(TDisArp* arp, ListNode* handle);
// Collects the replies that arrived, then sends what the budget allows, reports
// the answered, retries or times out the silent; KEX_E_WOULDBLOCK while tasks
// remain, KEX_E_OK when none, KEX_E_GENERIC on a descriptor in an unknown state,
// KEX_E_INVAL for null.
KEX_RESULT TDisArp_Progress(TDisArp* arp);
// Milliseconds until the engine wants its next progress call (1 to
// DIS_ARP_IDLE_WAKE_MS): the next token while requests wait for one, the next
// reply collection or deadline while requests are in flight.
uint32_t TDisArp_NextWakeMs(const TDisArp* arp);
