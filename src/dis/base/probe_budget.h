// TDisProbeBudget: the one rate at which a detection may put probes on the wire
// (port-scan SYNs and connects, ARP sweep requests). A token bucket on the
// library's millisecond clock: `rate` probes per second after a burst of
// `burst`. Every engine that sends probes of its own accord takes a token per
// probe from the engine holder's budget, so the household sees one bounded
// load however many engines and devices are busy. Single-threaded, like the
// engines.
#pragma once

#include <cstdint>

enum : int32_t {
  DIS_PROBE_BUDGET_DEFAULT_RATE = 200,  // probes per second
  DIS_PROBE_BUDGET_DEFAULT_BURST = 16,
  DIS_PROBE_BUDGET_MAX_RATE = 5000,
};

struct TDisProbeBudget {
  int32_t rate;         // probes per second, 1..DIS_PROBE_BUDGET_MAX_RATE
  int32_t burst;        // tokens held at most, >= 1
  int64_t milliTokens;  // tokens * 1000, so that slow rates refill smoothly
  uint32_t lastTick;    // clock value of the last refill
  bool started;         // false until the first take (the bucket starts full)
  uint64_t taken;       // probes admitted so far (for logs and benchmarks)
};

// Defaults: DIS_PROBE_BUDGET_DEFAULT_RATE per second, burst DIS_PROBE_BUDGET_DEFAULT_BURST, full.
void TDisProbeBudget_Initialize(TDisProbeBudget* budget);
// Clamps rate to 1..DIS_PROBE_BUDGET_MAX_RATE and burst to 1..rate; the tokens held stay (capped).
void TDisProbeBudget_SetRate(TDisProbeBudget* budget, int32_t rate, int32_t burst);
// Takes one token at clock value `now`: true when the probe may be sent now.
bool TDisProbeBudget_TryTake(TDisProbeBudget* budget, uint32_t now);
// Milliseconds from `now` until a token is there (0 when one is there now).
uint32_t TDisProbeBudget_WaitMs(TDisProbeBudget* budget, uint32_t now);
