// TDisSchedArping: configuration, start and stop, the tick that tops up the
// window of outstanding requests, and the completion of each request.
#include "dis/mgr/sched_arping.h"

#include <algorithm>
#include <cstdlib>

#include "dis/base/kex_log.h"
#include "dis/mgr/mgr_events.h"
#include "dis/base/net_util.h"

namespace {

TDisSchedArpingTask* TaskOf(ListNode* node) { return TGenericList_Item<TDisSchedArpingTask>(node); }

const TDisMgrEventNames kEvents = {"TDisSchedArping_SetEventCallback", "invalid argument.",
                                   "TDisSchedArping_SendEvent", "event callback function is not set.", nullptr};

void SendEvent(TDisSchedArping* self, int32_t event, const TNetAddr* ip, const uint8_t* mac) {
  DisMgrEvents_Raise(self, kEvents, event, ip, mac);
}

// Back to INACTIVE before the event goes out, so that its callback may start
// the next sweep.
void Finish(TDisSchedArping* self, int32_t event) {
  self->state = DIS_SCHED_ARPING_STAT_INACTIVE;
  self->nextIndex = 0;
  KEX_LOG(KEX_LOG_INFO, "TDisSchedArping_Finish", "scheduled arping finished; event=[%s]",
          DisSchedArpingEvent_Name(event));
  SendEvent(self, event, nullptr, nullptr);
}

// Cancels every outstanding request; a failed cancel does not stop the others.
void CancelAll(TDisSchedArping* self) {
  ListNode* node = TList_First(&self->tasks);
  while (node != nullptr) {
    ListNode* next = TList_Next(&self->tasks, node);
    TDisSchedArpingTask* task = TaskOf(node);
    if (TDisArping_CancelRequest(task->arping, task->request) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "TDisSchedArping_CancelAll", "TDisArping_CancelRequest");
    }
    node = next;
  }
  TGenericList_MakeEmpty(&self->tasks);
}

KEX_RESULT TDisSchedArping_ValidateConfig(const TDisSchedArping* self) {
  if (!self->hasLocalAddr || !self->hasSubnetMask) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSchedArping_ValidateConfig", "local address and subnet mask are not set.");
    return KEX_E_ILLSTAT;
  }
  if (!self->arping->hasLocalAddr || TNetAddr_IsEqualIP(&self->localAddr, &self->arping->localAddr) != 1) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSchedArping_ValidateConfig", "discarding local IP addresses");
    return KEX_E_ILLSTAT;
  }
  return KEX_E_OK;
}

// Sends the request for network value + index; the task is queued before the
// request so that the request's context is its own list node.
KEX_RESULT TDisSchedArping_DoArpingTask(TDisSchedArping* self, uint32_t index) {
  const uint32_t value = self->networkValue + index;
  TNetAddr target{};
  target.type = KEX_NETADDR_IPV4;
  target.address[0] = static_cast<uint8_t>(value >> 24);
  target.address[1] = static_cast<uint8_t>(value >> 16);
  target.address[2] = static_cast<uint8_t>(value >> 8);
  target.address[3] = static_cast<uint8_t>(value);
  TDisSchedArpingTask task{self->arping, nullptr, DisSchedArping_ArpingCallback, self};
  ListNode* node = TGenericList_Append(&self->tasks, &task);
  if (node == nullptr) return KEX_E_NOMEM;
  ListNode* request = TDisArping_SendRequest(self->arping, &target, DisSchedArping_ArpingCallback, node);
  if (request == nullptr) {
    TGenericList_Remove(&self->tasks, node);
    return KEX_E_GENERIC;
  }
  TaskOf(node)->request = request;
  return KEX_E_OK;
}

}  // namespace

const char* DisSchedArpingStat_Name(int32_t state) {
  static const char* const kNames[] = {"DIS_SCHED_ARPING_STAT_ACTIVE", "DIS_SCHED_ARPING_STAT_INACTIVE"};
  return Kex_EnumName(kNames, 2, state, "DIS_SCHED_ARPING_STAT_<Unknown>");
}

const char* DisSchedArpingEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_SCHED_ARPING_EVENT_DONE", "DIS_SCHED_ARPING_EVENT_FAILED",
                                       "DIS_SCHED_ARPING_EVENT_FOUND", "DIS_SCHED_ARPING_EVENT_NOT_FOUND"};
  return Kex_EnumName(kNames, 4, event, "DIS_SCHED_ARPING_EVENT_<Unknown>");
}

TDisSchedArping* DisSchedArping_New(TDisArping* arping, TDisBase* base) {
  if (arping == nullptr || base == nullptr || base->timer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSchedArping_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisSchedArping*>(std::calloc(1, sizeof(TDisSchedArping)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisSchedArping_New", "memory shortage.");
    return nullptr;
  }
  self->arping = arping;
  self->timer = base->timer;
  self->budget = &base->probeBudget;
  self->tickPeriod = DIS_SCHED_ARPING_TICK_PERIOD;
  self->batchSize = DIS_SCHED_ARPING_WINDOW_MIN;
  self->state = DIS_SCHED_ARPING_STAT_INACTIVE;
  if (!TGenericList_Initialize(&self->tasks, sizeof(TDisSchedArpingTask))) {
    KEX_LOG(KEX_LOG_ERROR, "DisSchedArping_New", "TGenericList_Initialize");
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisSchedArping_Delete(TDisSchedArping* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_Delete", "invalid argument.");
    return;
  }
  if (self->state == DIS_SCHED_ARPING_STAT_ACTIVE) TDisSchedArping_Stop(self);
  TGenericList_Finalize(&self->tasks);
  std::free(self);
}

KEX_RESULT TDisSchedArping_SetEventCallback(TDisSchedArping* self, TDisSchedArpingEventCallback callback,
                                            void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisSchedArping_SetNetAddrInfo(TDisSchedArping* self, const TNetAddr* localAddr,
                                          const TNetAddr* subnetMask) {
  if (self == nullptr || localAddr == nullptr || subnetMask == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_SetNetAddrInfo", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->state == DIS_SCHED_ARPING_STAT_ACTIVE) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_SetNetAddrInfo", "scheduled arping is active.");
    return KEX_E_ILLSTAT;
  }
  TNetAddr network{};
  uint32_t networkValue = 0, maskValue = 0;
  if (DisNetUtil_MakeNetworkAddr0(localAddr, subnetMask, &network) != KEX_E_OK ||
      DisNetUtil_NetAddrToValue0(&network, &networkValue) != KEX_E_OK ||
      DisNetUtil_NetAddrToValue0(subnetMask, &maskValue) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_SetNetAddrInfo", "supported IPv4 only");
    return KEX_E_INVAL;
  }
  self->localAddr = *localAddr;
  self->subnetMask = *subnetMask;
  self->hasLocalAddr = true;
  self->hasSubnetMask = true;
  self->networkValue = networkValue;
  self->targetCount = ~maskValue;
  KEX_LOG(KEX_LOG_INFO, "TDisSchedArping_SetNetAddrInfo", "network addr=[%u] target count=[%d]",
          self->networkValue, static_cast<int32_t>(self->targetCount));
  if (!self->arping->hasLocalAddr || TNetAddr_IsEqualIP(&self->arping->localAddr, localAddr) != 1) {
    if (TDisArping_SetLocalAddr(self->arping, localAddr) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "TDisSchedArping_SetNetAddrInfo", "TDisArping_SetLocalAddr");
      return KEX_E_GENERIC;
    }
  }
  return KEX_E_OK;
}

KEX_RESULT TDisSchedArping_Start(TDisSchedArping* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_Start", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (TDisSchedArping_ValidateConfig(self) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSchedArping_Start", "TDisSchedArping_ValidateConfig");
    return KEX_E_ILLSTAT;
  }
  if (self->state == DIS_SCHED_ARPING_STAT_ACTIVE) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_Start", "scheduled arping is active.");
    return KEX_E_ILLSTAT;
  }
  self->tickTimer = TDisTimer_StartTimer(self->timer, 1, DisSchedArping_TimerCallback, self);
  if (self->tickTimer == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSchedArping_Start", "TDisTimer_StartTimer");
    return KEX_E_GENERIC;
  }
  self->nextIndex = 1;
  self->batchSize = std::clamp<int32_t>(self->budget->rate * DIS_SCHED_ARPING_WINDOW_SECONDS,
                                        DIS_SCHED_ARPING_WINDOW_MIN, DIS_SCHED_ARPING_WINDOW_MAX);
  self->state = DIS_SCHED_ARPING_STAT_ACTIVE;
  KEX_LOG(KEX_LOG_INFO, "TDisSchedArping_Start", "scheduled arping started; state=[%s]",
          DisSchedArpingStat_Name(self->state));
  return KEX_E_OK;
}

KEX_RESULT TDisSchedArping_Stop(TDisSchedArping* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_Stop", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->state != DIS_SCHED_ARPING_STAT_ACTIVE) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_Stop", "scheduled arping is not active.");
    return KEX_E_ILLSTAT;
  }
  if (self->tickTimer != nullptr) TDisTimer_CancelTimer(self->timer, self->tickTimer);
  self->tickTimer = nullptr;
  CancelAll(self);
  self->state = DIS_SCHED_ARPING_STAT_INACTIVE;
  self->nextIndex = 0;
  KEX_LOG(KEX_LOG_INFO, "TDisSchedArping_Stop", "scheduled arping stopped; state=[%s]",
          DisSchedArpingStat_Name(self->state));
  return KEX_E_OK;
}

int32_t TDisSchedArping_GetState(const TDisSchedArping* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSchedArping_GetState", "invalid argument.");
    return DIS_SCHED_ARPING_STAT_INACTIVE;
  }
  return self->state;
}

void DisSchedArping_TimerCallback(TTimerHandle, void* data) {
  auto* self = static_cast<TDisSchedArping*>(data);
  self->tickTimer = nullptr;  // one-shot: the entry is gone after this call
  if (self->state != DIS_SCHED_ARPING_STAT_ACTIVE) return;
  // Tops the window up; the ARP engine paces what is queued.
  for (int32_t tried = 0; self->tasks.count < self->batchSize && tried < self->batchSize &&
                          self->nextIndex < self->targetCount;
       ++tried) {
    // A failed send counts as tried; the sweep goes on.
    if (TDisSchedArping_DoArpingTask(self, self->nextIndex) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "DisSchedArping_TimerCallback", "TDisSchedArping_DoArpingTask");
    }
    ++self->nextIndex;
  }
  const bool remain = self->nextIndex < self->targetCount;
  if (!remain && self->tasks.count == 0) {
    Finish(self, DIS_SCHED_ARPING_EVENT_DONE);
  } else if (remain) {
    self->tickTimer = TDisTimer_StartTimer(self->timer, self->tickPeriod, DisSchedArping_TimerCallback, self);
    if (self->tickTimer == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "DisSchedArping_TimerCallback", "TDisTimer_StartTimer");
      CancelAll(self);
      Finish(self, DIS_SCHED_ARPING_EVENT_FAILED);
    }
  } else {
    KEX_LOG(KEX_LOG_INFO, "DisSchedArping_TimerCallback", "timer stopped.");
  }
}

void DisSchedArping_ArpingCallback(int32_t result, const TNetAddr* target, const uint8_t* mac, ListNode*,
                                   void* context) {
  auto* node = static_cast<ListNode*>(context);
  TDisSchedArpingTask* task = TaskOf(node);
  if (task == nullptr) return;
  TDisSchedArping* self = task->context;
  // The task leaves the list before the event, so that the event's callback may
  // stop (or restart) the sweep.
  TGenericList_Remove(&self->tasks, node);
  if (result == DIS_ARPING_RESULT_RESOLVED) {
    SendEvent(self, DIS_SCHED_ARPING_EVENT_FOUND, target, mac);
  } else {
    SendEvent(self, DIS_SCHED_ARPING_EVENT_NOT_FOUND, target, nullptr);
  }
  if (self->state == DIS_SCHED_ARPING_STAT_ACTIVE && self->tasks.count == 0 && self->tickTimer == nullptr) {
    Finish(self, DIS_SCHED_ARPING_EVENT_DONE);
  }
}
