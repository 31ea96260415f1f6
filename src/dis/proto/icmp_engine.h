// TDisIcmp, the ICMP echo engine: one ICMP message per task to a host over a raw
// socket, waiting (500 ms) for the reply that carries the task's identifier.
// Driven like the ARP engine; no part of the survey gives it work today.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/base/net_addr.h"
#include "dis/proto/icmp_cb.h"
#include "dis/proto/icmp_message.h"

enum : int32_t { DIS_ICMP_TASK_LIMIT = 5 };

// Completion kinds (as for ARP).
enum TDisIcmpResult : int32_t {
  DIS_ICMP_RESULT_REPLY = 0,
  DIS_ICMP_RESULT_TIMEDOUT = 1,
  DIS_ICMP_RESULT_FAILED = 2,
};
const char* DisIcmpResult_Name(int32_t kind);  // "DIS_ICMP_RESULT_<Unknown>" outside

// Completion: (kind, peer, reply or null, task handle, user data). Everything
// passed is valid during the call only; the task is gone afterwards.
typedef void (*TDisIcmpCallback)(int32_t kind, const TNetAddr* peer, const TICMPMessage* reply,
                                 ListNode* handle, void* userData);

struct TDisIcmpTask {
  TICMPMessage* request;  // own copy
  TICMPCommDesc* desc;    // null until the first progress step
  TNetAddr peer;
  TDisIcmpCallback callback;
  void* userData;
  int32_t outcome;        // kind to report on removal, -1 for none
};

struct TDisIcmp {
  TICMPCB* cb;
  TDisTaskQueue queue;  // TDisIcmpTaskList, 5 tasks per progress call
};

TDisIcmp* DisIcmp_New();
bool TDisIcmp_Initialize(TDisIcmp* icmp);
void TDisIcmp_Delete(TDisIcmp* icmp);
KEX_RESULT TDisIcmp_SetResumeCallback(TDisIcmp* icmp, TDisResumeCallback callback, void* data);

// Queues a copy of the message (type, code, sequence, data) for the peer; the
// identifier is the descriptor's. Task handle or null.
ListNode* TDisIcmp_SendMessage(TDisIcmp* icmp, const TICMPMessage* msg, const TNetAddr* peer,
                               TDisIcmpCallback callback, void* userData);
// Removes the task without completion; KEX_E_OK.
KEX_RESULT TDisIcmp_CancelMessage(TDisIcmp* icmp, ListNode* handle);
// KEX_E_WOULDBLOCK while tasks remain, KEX_E_OK when none, KEX_E_INVAL for null.
KEX_RESULT TDisIcmp_Progress(TDisIcmp* icmp);
