// The probe token bucket: refill by elapsed milliseconds (wrap-safe), take one.
#include "dis/base/probe_budget.h"

#include <algorithm>

namespace {

void Refill(TDisProbeBudget* budget, uint32_t now) {
  const int64_t cap = static_cast<int64_t>(budget->burst) * 1000;
  if (!budget->started) {
    budget->started = true;
    budget->lastTick = now;
    budget->milliTokens = cap;
    return;
  }
  // A clock that steps back (it never should) refills nothing.
  const int32_t elapsed = static_cast<int32_t>(now - budget->lastTick);
  if (elapsed <= 0) return;
  budget->lastTick = now;
  budget->milliTokens = std::min(cap, budget->milliTokens + static_cast<int64_t>(elapsed) * budget->rate);
}

}  // namespace

void TDisProbeBudget_Initialize(TDisProbeBudget* budget) {
  *budget = TDisProbeBudget{};
  budget->rate = DIS_PROBE_BUDGET_DEFAULT_RATE;
  budget->burst = DIS_PROBE_BUDGET_DEFAULT_BURST;
}

void TDisProbeBudget_SetRate(TDisProbeBudget* budget, int32_t rate, int32_t burst) {
  budget->rate = std::clamp<int32_t>(rate, 1, DIS_PROBE_BUDGET_MAX_RATE);
  budget->burst = std::clamp<int32_t>(burst, 1, budget->rate);
  budget->milliTokens = std::min<int64_t>(budget->milliTokens, static_cast<int64_t>(budget->burst) * 1000);
}

bool TDisProbeBudget_TryTake(TDisProbeBudget* budget, uint32_t now) {
  Refill(budget, now);
  if (budget->milliTokens < 1000) return false;
  budget->milliTokens -= 1000;
  ++budget->taken;
  return true;
}

uint32_t TDisProbeBudget_WaitMs(TDisProbeBudget* budget, uint32_t now) {
  Refill(budget, now);
  if (budget->milliTokens >= 1000) return 0;
  const int64_t missing = 1000 - budget->milliTokens;
  return static_cast<uint32_t>((missing + budget->rate - 1) / budget->rate);
}
