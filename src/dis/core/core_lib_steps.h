// The core library's components as one table of steps: each started in table
// order, stopped in its own stop order, its cache cleared after every stop.
// How to add a manager: see the comment above the table in core_lib_steps.cpp.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"

struct TDisCoreLib;

struct TDisCoreLibStep {
  const char* name;                       // for readers and tests only; never logged
  KEX_RESULT (*start)(TDisCoreLib* self);  // settings from the preferences, then the events on
  void (*stop)(TDisCoreLib* self);         // events off, work ended; raises the cancellation events
  void (*clear)(TDisCoreLib* self);        // null: nothing cached
  // One address's work and facts, for when it changes owner or is lost.
  void (*revokeIp)(TDisCoreLib* self, const TNetAddr* ip);  // null: no requests per address
  void (*forgetIp)(TDisCoreLib* self, const TNetAddr* ip);  // null: nothing cached per address
  int32_t stopOrder;                       // 1 stops first; the column holds 1..count once
  int32_t clearOrder;                      // 1 is cleared first; 0 for a step without a cache
};

extern const TDisCoreLibStep kDisCoreLibSteps[];
extern const int32_t kDisCoreLibStepCount;

// Starts every step in table order. When one fails, the steps started before
// it are stopped (in the stop order) and KEX_E_GENERIC is returned.
KEX_RESULT DisCoreLib_StartSteps(TDisCoreLib* self);
// Stops the first `started` steps of the table, in the stop order.
void DisCoreLib_StopSteps(TDisCoreLib* self, int32_t started);
// Clears every step's cache, in the stop order.
void DisCoreLib_ClearSteps(TDisCoreLib* self);
// Revokes every step's requests about `ip`, in table order.
void DisCoreLib_RevokeStepsFor(TDisCoreLib* self, const TNetAddr* ip);
// Clears every step's cached facts about `ip`, in table order.
void DisCoreLib_ForgetStepsFor(TDisCoreLib* self, const TNetAddr* ip);
