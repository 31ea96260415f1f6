// The poll-loop host: timer order, re-arming, disarming, posting from threads
// watched descriptors and the two ways a run ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "dis/base/poll_host.h"

TEST(PollHost, TimersFireByDueTimeThenArmingOrder) {
  TPollHost host;
  std::vector<int> fired;
  // Due times far apart, so that a slow machine (a sanitizer build under load)
  // arming them one by one cannot change their order.
  host.ArmTimer(3, 600, [&] { fired.push_back(3); });
  host.ArmTimer(1, 0, [&] { fired.push_back(1); });
  host.ArmTimer(2, 0, [&] { fired.push_back(2); });
  host.ArmTimer(4, 300, [&] { fired.push_back(4); });
  EXPECT_EQ(host.ArmedTimers(), (std::vector<int>{1, 2, 4, 3}));
  EXPECT_TRUE(host.RunUntil([&] { return fired.size() == 4; }, 5000));
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 4, 3}));
  EXPECT_TRUE(host.ArmedTimers().empty());
}

TEST(PollHost, RearmReplacesAndDisarmCancels) {
  TPollHost host;
  std::vector<int> fired;
  host.ArmTimer(7, 5000, [&] { fired.push_back(70); });
  host.ArmTimer(7, 0, [&] { fired.push_back(71); });
  host.ArmTimer(8, 0, [&] { fired.push_back(80); });
  host.DisarmTimer(8);
  host.DisarmTimer(99);  // not armed: no effect
  EXPECT_FALSE(host.IsTimerArmed(8));
  EXPECT_FALSE(host.RunUntil(nullptr, 100));
  EXPECT_EQ(fired, (std::vector<int>{71}));
}

TEST(PollHost, OneShotTimerRearmedFromItsOwnCallback) {
  TPollHost host;
  int count = 0;
  std::function<void()> tick = [&] {
    if (++count < 5) host.ArmTimer(1, 0, tick);
  };
  host.ArmTimer(1, 0, tick);
  EXPECT_TRUE(host.RunUntil([&] { return count == 5; }, 2000));
  EXPECT_FALSE(host.IsTimerArmed(1));
}

TEST(PollHost, PostFromAnotherThreadWakesTheLoop) {
  TPollHost host;
  bool ran = false;
  std::thread poster([&] { host.Post([&] { ran = true; }); });
  EXPECT_TRUE(host.RunUntil([&] { return ran; }, 5000));
  poster.join();
}

TEST(PollHost, ClosuresLeftWhenConditionIsMetRunNextTime) {
  TPollHost host;
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) host.Post([&, i] { ran.push_back(i); });
  EXPECT_TRUE(host.RunUntil([&] { return !ran.empty(); }, 1000));
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_TRUE(host.RunUntil([&] { return ran.size() == 3; }, 1000));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(PollHost, TimerReArmedAtZeroCannotStarveTheLoop) {
  TPollHost host;
  int ticks = 0;
  std::function<void()> spin = [&] {
    ++ticks;
    host.ArmTimer(1, 0, spin);
  };
  host.ArmTimer(1, 0, spin);
  bool posted = false;
  host.Post([&] { posted = true; });
  EXPECT_FALSE(host.RunUntil(nullptr, 50));  // the deadline still ends the run
  EXPECT_TRUE(posted);
  EXPECT_GT(ticks, 1);
}

// A watch is level-triggered: called while its pipe holds bytes, each call
// reading one; it may end itself; a descriptor closed under a watch ends it.
TEST(PollHost, WatchedDescriptorIsServedUntilDrainedOrUnwatched) {
  TPollHost host;
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  ASSERT_EQ(3, write(fds[1], "abc", 3));
  std::string got;
  host.WatchReadable(5, fds[0], [&] {
    char c = 0;
    if (read(fds[0], &c, 1) == 1) got += c;
    if (c == 'c') host.UnwatchReadable(5);  // from inside its own closure
  });
  EXPECT_TRUE(host.IsWatched(5));
  EXPECT_TRUE(host.RunUntil([&] { return !host.IsWatched(5); }, 2000));
  EXPECT_EQ(got, "abc");
  ASSERT_EQ(1, write(fds[1], "d", 1));
  EXPECT_FALSE(host.RunUntil([&] { return got.size() > 3; }, 50)) << "no longer watched";

  // Timers still fire while a watch stands; a closed descriptor ends its watch.
  int calls = 0, timers = 0;
  host.WatchReadable(6, fds[0], [&] { ++calls; });
  host.ArmTimer(1, 0, [&] { ++timers; });
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(host.RunUntil([&] { return !host.IsWatched(6) && timers == 1; }, 2000));
  EXPECT_EQ(calls, 1) << "called once to find the failure";
}
