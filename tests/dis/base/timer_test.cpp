// The timer list: due order (equal times, 32-bit wrap), progress results and the
// refresh rules of start, cancel and reschedule.
#include "dis/base/timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dis/base/dis_timer.h"
#include "fake_clock.h"
#include "log_capture.h"

namespace {

struct Fired {
  std::vector<std::string> names;
};

struct Probe {
  Fired* fired;
  std::string name;
};

void Record(TTimerHandle, void* data) {
  auto* probe = static_cast<Probe*>(data);
  probe->fired->names.push_back(probe->name);
}

void CountRefresh(void* data) { ++*static_cast<int*>(data); }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TTimer_Initialize(&timer));
    TTimer_SetRefreshCallback(&timer, CountRefresh, &refreshes);
  }
  void TearDown() override { TTimer_Finalize(&timer); }

  TTimerHandle Start(int32_t period, const std::string& name) {
    probes.push_back(new Probe{&fired, name});
    return TTimer_StartTimer(&timer, period, Record, probes.back());
  }
  ~TimerTest() override {
    for (Probe* p : probes) delete p;
  }

  FakeClock clock{1000};
  TTimer timer{};
  int refreshes = 0;
  Fired fired;
  std::vector<Probe*> probes;
};

TEST_F(TimerTest, PeriodZeroIsDueAtOnceAndTheLastFiringEmptiesTheList) {
  ASSERT_NE(Start(0, "a"), nullptr);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(TTimer_Progress(&timer), KEX_E_GENERIC);
  EXPECT_EQ(fired.names, (std::vector<std::string>{"a"}));
  EXPECT_EQ(timer.earliest, 0u);
  EXPECT_EQ(timer.latest, 0u);
  EXPECT_EQ(TTimer_Progress(&timer), KEX_E_IOSLEEP);
  EXPECT_EQ(TTimer_Progress(nullptr), KEX_E_INVAL);
}

TEST_F(TimerTest, EqualDueTimesFireInStartOrderAndProgressReturnsTheWait) {
  Start(100, "a");
  Start(100, "b");
  Start(50, "c");
  Start(100, "d");
  Start(200, "e");
  clock.Advance(10);
  EXPECT_EQ(TTimer_Progress(&timer), 40);
  clock.Advance(90);
  EXPECT_EQ(TTimer_Progress(&timer), 100);
  EXPECT_EQ(fired.names, (std::vector<std::string>{"c", "a", "b", "d"}));
  clock.Advance(100);
  EXPECT_EQ(TTimer_Progress(&timer), KEX_E_GENERIC);
}

TEST_F(TimerTest, OrderSurvivesTheClockWrap) {
  clock.Set(0xFFFFFFF0u);
  Start(0x30, "after-wrap");   // due 0x20
  Start(5, "before-wrap");     // due 0xFFFFFFF5
  EXPECT_EQ(timer.earliest, 0xFFFFFFF5u);
  EXPECT_EQ(timer.latest, 0x20u);
  EXPECT_EQ(TTimer_Progress(&timer), 5);
  clock.Set(0x00000002u);  // just past the wrap: the first entry is overdue
  EXPECT_EQ(TTimer_Progress(&timer), 0x1E);
  EXPECT_EQ(fired.names, (std::vector<std::string>{"before-wrap"}));
  clock.Set(0x20u);
  EXPECT_EQ(TTimer_Progress(&timer), KEX_E_GENERIC);
  EXPECT_EQ(fired.names.back(), "after-wrap");
}

TEST_F(TimerTest, RefreshOnlyWhenTheHeadMoves) {
  TTimerHandle a = Start(100, "a");
  TTimerHandle b = Start(100, "b");
  TTimerHandle c = Start(300, "c");
  TTimerHandle d = Start(200, "d");
  EXPECT_EQ(refreshes, 1);  // only the first start changed the head
  Start(50, "e");
  EXPECT_EQ(refreshes, 2);

  struct Step {
    const char* what;
    std::function<int32_t()> run;
    int refreshDelta;
    uint32_t earliest, latest;
  };
  TTimerHandle e = timer.entries.head;
  const uint32_t t = 1000;
  std::vector<Step> steps = {
      {"cancel a non-head entry", [&] { return TTimer_CancelTimer(&timer, d); }, 0, t + 50, t + 300},
      {"cancel the tail", [&] { return TTimer_CancelTimer(&timer, c); }, 0, t + 50, t + 100},
      {"reschedule the head later", [&] { return TTimer_ScheduleTimer(&timer, e, 400); }, 1, t + 100, t + 400},
      {"reschedule a middle entry, head unchanged", [&] { return TTimer_ScheduleTimer(&timer, b, 150); }, 0, t + 100, t + 400},
      {"cancel the head", [&] { return TTimer_CancelTimer(&timer, a); }, 1, t + 150, t + 400},
      {"cancel the head", [&] { return TTimer_CancelTimer(&timer, b); }, 1, t + 400, t + 400},
      {"reschedule the sole entry", [&] { return TTimer_ScheduleTimer(&timer, e, 10); }, 1, t + 10, t + 10},
      {"cancel the last entry", [&] { return TTimer_CancelTimer(&timer, e); }, 1, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    int before = refreshes;
    EXPECT_EQ(step.run(), KEX_E_OK);
    EXPECT_EQ(refreshes - before, step.refreshDelta);
    EXPECT_EQ(timer.earliest, step.earliest);
    EXPECT_EQ(timer.latest, step.latest);
  }
  EXPECT_EQ(TTimer_Progress(&timer), KEX_E_IOSLEEP);
  EXPECT_TRUE(fired.names.empty());
}

TEST_F(TimerTest, CancellingAHeadThatSharesItsDueTimeKeepsQuiet) {
  TTimerHandle a = Start(100, "a");
  Start(100, "b");
  int before = refreshes;
  EXPECT_EQ(TTimer_CancelTimer(&timer, a), KEX_E_OK);
  EXPECT_EQ(refreshes, before);
  clock.Advance(100);
  EXPECT_EQ(TTimer_Progress(&timer), KEX_E_GENERIC);
  EXPECT_EQ(fired.names, (std::vector<std::string>{"b"}));
}

TEST_F(TimerTest, RescheduleKeepsTheHandleAndReordersEqualTimesAfterOthers) {
  TTimerHandle a = Start(100, "a");
  Start(100, "b");
  ASSERT_EQ(TTimer_ScheduleTimer(&timer, a, 100), KEX_E_OK);
  EXPECT_EQ(static_cast<TTimerEntry*>(a->item)->period, 100);
  clock.Advance(100);
  TTimer_Progress(&timer);
  EXPECT_EQ(fired.names, (std::vector<std::string>{"b", "a"}));
}

TEST_F(TimerTest, ArgumentErrorsAreLogged) {
  LogCapture log;
  EXPECT_EQ(TTimer_StartTimer(&timer, -1, Record, nullptr), nullptr);
  EXPECT_EQ(TTimer_StartTimer(&timer, 5, nullptr, nullptr), nullptr);
  EXPECT_EQ(TTimer_ScheduleTimer(&timer, nullptr, 5), KEX_E_INVAL);
  ListNode stray{};
  stray.chained = 1;
  EXPECT_EQ(TTimer_ScheduleTimer(&timer, &stray, 5), -1);
  EXPECT_EQ(TTimer_CancelTimer(&timer, nullptr), KEX_E_INVAL);
  EXPECT_TRUE(log.Has("WARN", "TTimer_StartTimer", "invalid period."));
  EXPECT_TRUE(log.Has("WARN", "TTimer_StartTimer", "invalid argument."));
  EXPECT_TRUE(log.Has("WARN", "TTimer_ScheduleTimer", "There is no active timer."));
  EXPECT_TRUE(log.Has("WARN", "TTimer_CancelTimer", "invalid argument."));
}

// Callbacks may start new timers and cancel other entries (and, defensively,
// their own) while the progress loop runs.
struct Juggler {
  TTimer* timer;
  TTimerHandle victim;
  TTimerHandle self;
  Fired* fired;
  Probe* spawned;
};

void Juggle(TTimerHandle handle, void* data) {
  auto* j = static_cast<Juggler*>(data);
  j->fired->names.push_back("juggler");
  TTimer_CancelTimer(j->timer, j->victim);
  TTimer_CancelTimer(j->timer, handle);  // its own: removed once it returns
  TTimer_StartTimer(j->timer, 0, Record, j->spawned);
}

TEST_F(TimerTest, CallbacksStartAndCancelDuringProgress) {
  Probe spawned{&fired, "spawned"};
  Juggler j{&timer, nullptr, nullptr, &fired, &spawned};
  TTimer_StartTimer(&timer, 10, Juggle, &j);
  j.victim = Start(10, "victim");
  Start(10, "after");
  clock.Advance(10);
  EXPECT_EQ(TTimer_Progress(&timer), KEX_E_GENERIC);
  EXPECT_EQ(fired.names, (std::vector<std::string>{"juggler", "after", "spawned"}));
}

TEST_F(TimerTest, DeleteFreesEntriesWithoutCallingThem) {
  TTimer* owned = Timer_New();
  ASSERT_NE(owned, nullptr);
  Probe p{&fired, "never"};
  TTimer_StartTimer(owned, 0, Record, &p);
  TTimer_StartTimer(owned, 5, Record, &p);
  TTimer_Delete(owned);
  EXPECT_TRUE(fired.names.empty());
}

void CountResume(void* data) { ++*static_cast<int*>(data); }

TEST(DisTimerTest, RefreshReachesTheHostResumeCallbackOrIsLogged) {
  FakeClock clock(500);
  TDisTimer* engine = DisTimer_New();
  ASSERT_NE(engine, nullptr);
  Fired fired;
  Probe p{&fired, "x"};
  {
    LogCapture log;
    DisTimer_RefreshCallback(engine);
    EXPECT_TRUE(log.Has("INFO", "DisTimer_RefreshCallback", "resume callback is not set."));
  }
  int resumes = 0;
  ASSERT_EQ(TDisTimer_SetResumeCallback(engine, CountResume, &resumes), KEX_E_OK);
  TTimerHandle h = TDisTimer_StartTimer(engine, 20, Record, &p);
  EXPECT_EQ(resumes, 1);
  TDisTimer_StartTimer(engine, 30, Record, &p);
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(TDisTimer_ScheduleTimer(engine, h, 40), KEX_E_OK);
  EXPECT_EQ(resumes, 2);  // the head moved from 520 to 530
  EXPECT_EQ(TDisTimer_Progress(engine), 30);
  EXPECT_EQ(TDisTimer_CancelTimer(engine, h), KEX_E_OK);
  EXPECT_EQ(TDisTimer_Progress(nullptr), KEX_E_INVAL);
  TDisTimer_Delete(engine);
}

}  // namespace
