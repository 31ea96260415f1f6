// The probe budget: burst first, then the rate, across the clock's wrap.
#include "dis/base/probe_budget.h"

#include <gtest/gtest.h>

namespace {

int TakeAll(TDisProbeBudget* budget, uint32_t now) {
  int n = 0;
  while (TDisProbeBudget_TryTake(budget, now)) ++n;
  return n;
}

TEST(ProbeBudgetTest, BurstThenRateAcrossTheWrap) {
  TDisProbeBudget budget;
  TDisProbeBudget_Initialize(&budget);
  TDisProbeBudget_SetRate(&budget, 200, 10);
  uint32_t now = 0xFFFFFF00u;  // the clock wraps during the test
  EXPECT_EQ(TakeAll(&budget, now), 10);
  EXPECT_EQ(TDisProbeBudget_WaitMs(&budget, now), 5u);  // 200/s: one per 5 ms
  now += 4;
  EXPECT_FALSE(TDisProbeBudget_TryTake(&budget, now));
  now += 1;
  EXPECT_TRUE(TDisProbeBudget_TryTake(&budget, now));
  // One second later (across the wrap) the bucket holds no more than its burst.
  now += 1000;
  EXPECT_EQ(TakeAll(&budget, now), 10);
  // Over a stepped second, the rate and no more.
  int sent = 0;
  for (int ms = 0; ms < 1000; ++ms) sent += TakeAll(&budget, ++now);
  EXPECT_EQ(sent, 200);
  EXPECT_EQ(budget.taken, 221u);
}

TEST(ProbeBudgetTest, RatesAreClamped) {
  TDisProbeBudget budget;
  TDisProbeBudget_Initialize(&budget);
  TDisProbeBudget_SetRate(&budget, 0, 0);
  EXPECT_EQ(budget.rate, 1);
  EXPECT_EQ(budget.burst, 1);
  EXPECT_TRUE(TDisProbeBudget_TryTake(&budget, 100));
  EXPECT_EQ(TDisProbeBudget_WaitMs(&budget, 100), 1000u);
  TDisProbeBudget_SetRate(&budget, 1000000, 1000000);
  EXPECT_EQ(budget.rate, DIS_PROBE_BUDGET_MAX_RATE);
  EXPECT_EQ(budget.burst, DIS_PROBE_BUDGET_MAX_RATE);
}

}  // namespace
