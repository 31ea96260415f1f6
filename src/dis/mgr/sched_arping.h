// TDisSchedArping: the sweep of the local subnet. Every host address from
// network + 1 upwards gets one ARP request through a TDisArping; the sweep keeps
// a window of requests queued (topped up every tick) and the ARP engine sends
// them at the probe budget's rate, so a /24 takes a few seconds. Answers come
// back as FOUND, silence as NOT_FOUND, and DONE ends the sweep once every
// address was tried and every request completed.
#pragma once

#include <cstdint>

#include "dis/base/dis_timer.h"
#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/arping.h"
#include "dis/proto/dis_base.h"

// Note the numbering: active is 0.
enum TDisSchedArpingStat : int32_t {
  DIS_SCHED_ARPING_STAT_ACTIVE = 0,
  DIS_SCHED_ARPING_STAT_INACTIVE = 1,
};
// "DIS_SCHED_ARPING_STAT_ACTIVE" ... or "DIS_SCHED_ARPING_STAT_<Unknown>".
const char* DisSchedArpingStat_Name(int32_t state);

enum TDisSchedArpingEvent : int32_t {
  DIS_SCHED_ARPING_EVENT_DONE = 0,       // the sweep is complete
  DIS_SCHED_ARPING_EVENT_FAILED = 1,     // its tick timer failed to restart
  DIS_SCHED_ARPING_EVENT_FOUND = 2,      // (IP, MAC) answered
  DIS_SCHED_ARPING_EVENT_NOT_FOUND = 3,  // IP did not answer
};
// "DIS_SCHED_ARPING_EVENT_DONE" ... or "DIS_SCHED_ARPING_EVENT_<Unknown>".
const char* DisSchedArpingEvent_Name(int32_t event);

// (event, IP or null, MAC or null, context); the addresses are valid during the
// call only.
typedef void (*TDisSchedArpingEventCallback)(int32_t event, const TNetAddr* ip, const uint8_t* mac,
                                             void* context);

enum : int32_t {
  DIS_SCHED_ARPING_TICK_PERIOD = 100,  // ms between top-ups of the window
  // Requests outstanding at most: the budget's rate times this many seconds
  // (a silent address is outstanding for its wait and its retry), within bounds.
  DIS_SCHED_ARPING_WINDOW_SECONDS = 3,
  DIS_SCHED_ARPING_WINDOW_MIN = 16,
  DIS_SCHED_ARPING_WINDOW_MAX = 1024,
};

struct TDisSchedArping;

// One outstanding request of the sweep.
struct TDisSchedArpingTask {
  TDisArping* arping;
  ListNode* request;              // the arping's request handle
  TDisArpingCallback complete;    // DisSchedArping_ArpingCallback
  TDisSchedArping* context;
};

struct TDisSchedArping {
  TDisArping* arping;  // not owned
  TDisTimer* timer;    // the holder's timer engine
  TDisSchedArpingEventCallback callback;
  void* context;
  TNetAddr localAddr;
  TNetAddr subnetMask;
  bool hasLocalAddr;
  bool hasSubnetMask;
  const TDisProbeBudget* budget;  // the holder's: sizes the window
  int32_t tickPeriod;
  int32_t batchSize;  // the window: requests outstanding at most (set at each start)
  uint32_t networkValue;  // local address AND mask, first octet most significant
  uint32_t targetCount;   // NOT mask: 255 for a /24
  uint32_t nextIndex;     // offset of the next address from the network value
  int32_t state;
  TTimerHandle tickTimer;
  TGenericList tasks;  // TDisSchedArpingTask
};

// A sweep in state INACTIVE, or null (logged). The arping must outlive the sweep.
TDisSchedArping* DisSchedArping_New(TDisArping* arping, TDisBase* base);
// Stops a running sweep silently (its requests cancelled on the arping) and frees it.
void TDisSchedArping_Delete(TDisSchedArping* self);

KEX_RESULT TDisSchedArping_SetEventCallback(TDisSchedArping* self, TDisSchedArpingEventCallback callback,
                                            void* context);
// Only while INACTIVE; also gives the arping the same local address.
KEX_RESULT TDisSchedArping_SetNetAddrInfo(TDisSchedArping* self, const TNetAddr* localAddr,
                                          const TNetAddr* subnetMask);
// KEX_E_OK; KEX_E_ILLSTAT for an invalid configuration or an active sweep;
// KEX_E_GENERIC when the first timer cannot be started.
KEX_RESULT TDisSchedArping_Start(TDisSchedArping* self);
// Only while ACTIVE: cancels the timer and every outstanding request; no event.
KEX_RESULT TDisSchedArping_Stop(TDisSchedArping* self);
int32_t TDisSchedArping_GetState(const TDisSchedArping* self);

// The tick timer's callback and the requests' completion function.
void DisSchedArping_TimerCallback(TTimerHandle handle, void* data);
void DisSchedArping_ArpingCallback(int32_t result, const TNetAddr* target, const uint8_t* mac, ListNode* handle,
                                   void* context);
