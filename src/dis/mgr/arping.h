// TDisArping: which MAC address answers for one IP address. Each request is one
// ARP request through the shared ARP engine; the requester hears back once,
// resolved with the MAC or failed, unless it cancelled the request first.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/proto/arp_engine.h"
#include "dis/proto/dis_base.h"

enum TDisArpingResult : int32_t {
  DIS_ARPING_RESULT_RESOLVED = 0,  // an answer came; the MAC is given
  DIS_ARPING_RESULT_FAILED = 1,    // no answer or the request failed; no MAC
};
// "DIS_ARPING_RESULT_RESOLVED" ... or "DIS_ARPING_RESULT_<Unknown>".
const char* DisArpingResult_Name(int32_t result);

// The requester's callback: (result, target, MAC or null, request handle, context).
// The addresses are valid during the call only; the handle is stale after it.
typedef void (*TDisArpingCallback)(int32_t result, const TNetAddr* target, const uint8_t* mac,
                                   ListNode* handle, void* context);

struct TDisArping;

// One outstanding request (an item of the arping's task list; its node is the
// request handle and the ARP engine's user data).
struct TDisArpingTask {
  TDisArp* arp;
  ListNode* msgHandle;  // the engine's task, null until sent and once it ended
  TNetAddr target;
  TNetAddr localAddr;
  TDisArpCallback complete;  // DisArping_ArpCallback
  TDisArping* owner;
  TDisArpingCallback callback;
  void* context;
  bool reporting;  // the requester's callback runs now
};

struct TDisArping {
  TDisArp* arp;  // the engine holder's, shared
  TString* nicId;
  TNetAddr localAddr;
  bool hasLocalAddr;
  TGenericList tasks;  // TDisArpingTask, one per outstanding request
};

// Null (WARN "invalid argumnent.") for a null holder.
TDisArping* DisArping_New(TDisBase* base);
// Cancels every outstanding request (no callbacks) and frees the arping.
void TDisArping_Delete(TDisArping* self);

KEX_RESULT TDisArping_SetNicID(TDisArping* self, const TString* nicId);
KEX_RESULT TDisArping_SetLocalAddr(TDisArping* self, const TNetAddr* localAddr);

// Queues one ARP request for `target`; the request handle, or null (logged).
ListNode* TDisArping_SendRequest(TDisArping* self, const TNetAddr* target, TDisArpingCallback callback,
                                 void* context);
// Cancels an outstanding request; its callback is not called. KEX_E_INVAL for
// null arguments, KEX_E_NOTFOUND for a handle that is not outstanding.
KEX_RESULT TDisArping_CancelRequest(TDisArping* self, ListNode* handle);
int32_t TDisArping_Count(const TDisArping* self);

// The arping's completion function given to the ARP engine (user data = the
// request handle).
void DisArping_ArpCallback(int32_t kind, const TARPMessage* request, const TARPMessage* reply, ListNode* handle,
                           void* userData);
