// TDisArp, the ARP engine: one ARP request per task on the selected adapter, each
// through its own subscription on the adapter's capture channel, reporting the
// reply, a time-out (1000 ms from subscribing) or a failure. Driven by the host
// through TDisArp_Progress.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/base/tstring.h"
#include "dis/proto/arp_cb.h"
#include "dis/proto/arp_message.h"

enum : int32_t { DIS_ARP_TASK_LIMIT = 5 };

// Completion kinds.
enum TDisArpResult : int32_t {
  DIS_ARP_RESULT_REPLY = 0,     // a reply arrived (reply valid during the call only)
  DIS_ARP_RESULT_TIMEDOUT = 1,  // no reply within the time limit
  DIS_ARP_RESULT_FAILED = 2,    // the task failed
};
// "DIS_ARP_RESULT_REPLY" ... ; "DIS_ARP_RESULT_<Unknown>" otherwise.
const char* DisArpResult_Name(int32_t kind);

// Completion: (kind, request, reply or null, task handle, user data). With kind
// REPLY the task is still queued during the call (it is closed on the next
// progress call); otherwise it has already been removed and the handle is stale.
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
  TDisTaskQueue queue;  // TDisArpTaskList, 5 tasks per progress call
};

TDisArp* DisArp_New();
bool TDisArp_Initialize(TDisArp* arp);
// Drops pending tasks without completion (their captures are closed).
void TDisArp_Delete(TDisArp* arp);
KEX_RESULT TDisArp_SetResumeCallback(TDisArp* arp, TDisResumeCallback callback, void* data);

// Queues one request (message and adapter are copied); task handle or null.
ListNode* TDisArp_SendMessage(TDisArp* arp, const TARPMessage* msg, const TString* nicId,
                              TDisArpCallback callback, void* userData);
// Removes the task without completion (closing its capture); KEX_E_OK.
KEX_RESULT TDisArp_CancelMessage(TDisArp* arp, ListNode* handle);
// Advances up to 5 tasks; KEX_E_WOULDBLOCK while tasks remain, KEX_E_OK when none,
// KEX_E_GENERIC on a descriptor in an unknown state, KEX_E_INVAL for null.
KEX_RESULT TDisArp_Progress(TDisArp* arp);
