// The Qt host of the engines: one-shot timers by id, re-arming, disarming,
// watched descriptors, and closures posted from other threads running on the
// GUI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/qt/qt_host.h"

using namespace vela;

namespace {

TEST(QtHost, TimersFireOnceInDueOrderAndCanBeReplacedOrDisarmed) {
  QtHost host;
  std::vector<int> fired;
  // Due times far apart, so that a loaded machine arming them one by one cannot change their order.
  host.ArmTimer(101, 300, [&] { fired.push_back(101); });
  host.ArmTimer(100, 0, [&] { fired.push_back(100); });
  host.ArmTimer(102, 150, [&] { fired.push_back(-1); });
  host.ArmTimer(102, 450, [&] { fired.push_back(102); });  // replaces the first closure and delay
  host.ArmTimer(103, 50, [&] { fired.push_back(103); });
  host.DisarmTimer(103);
  // Due after all the others: once it has fired, so has everything that would.
  host.ArmTimer(104, 750, [&] { fired.push_back(104); });
  EXPECT_TRUE(host.IsTimerArmed(101));
  EXPECT_FALSE(host.IsTimerArmed(103));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fired.empty() && fired.back() == 104; }, 5000));
  EXPECT_EQ(fired, (std::vector<int>{100, 101, 102, 104}));
  EXPECT_FALSE(host.IsTimerArmed(101));
}

TEST(QtHost, ATimerMayReArmItselfFromItsOwnCallback) {
  QtHost host;
  int count = 0;
  std::function<void()> tick = [&] {
    if (++count < 3) host.ArmTimer(106, 5, tick);
  };
  host.ArmTimer(106, 0, tick);
  EXPECT_TRUE(QTest::qWaitFor([&] { return count == 3; }, 2000));
  EXPECT_FALSE(host.IsTimerArmed(106)) << "the third call did not re-arm";
  EXPECT_EQ(count, 3);
}

TEST(QtHost, PostedClosuresRunOnTheOwningThread) {
  QtHost host;
  QThread* gui = QThread::currentThread();
  bool ran_on_gui = false;
  std::thread worker([&] { host.Post([&] { ran_on_gui = QThread::currentThread() == gui; }); });
  worker.join();
  EXPECT_FALSE(ran_on_gui);  // queued, not run on the worker
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran_on_gui; }, 2000));
}

// A watch is called while its pipe holds bytes (level-triggered) and may end
// itself from inside its own closure.
TEST(QtHost, AWatchedDescriptorIsServedUntilItsWatchEnds) {
  QtHost host;
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  ASSERT_EQ(3, write(fds[1], "abc", 3));
  std::string got;
  host.WatchReadable(106, fds[0], [&] {
    char c = 0;
    if (read(fds[0], &c, 1) == 1) got += c;
    if (c == 'c') host.UnwatchReadable(106);
  });
  EXPECT_TRUE(host.IsWatched(106));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host.IsWatched(106); }, 2000));
  EXPECT_EQ(got, "abc");
  ASSERT_EQ(1, write(fds[1], "d", 1));
  // Another watch served shows the loop has looked at the descriptors since.
  int marker[2];
  ASSERT_EQ(0, pipe(marker));
  ASSERT_EQ(1, write(marker[1], "m", 1));
  bool marker_served = false;
  host.WatchReadable(107, marker[0], [&] {
    marker_served = true;
    host.UnwatchReadable(107);
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return marker_served; }, 2000));
  EXPECT_EQ(got, "abc") << "no longer watched";
  char left = 0;
  EXPECT_EQ(1, read(fds[0], &left, 1));
  EXPECT_EQ(left, 'd') << "the byte is still in the pipe";
  for (int fd : {fds[0], fds[1], marker[0], marker[1]}) close(fd);
}

}  // namespace
