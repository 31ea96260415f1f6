// The Qt host of the engines: one-shot timers by id, re-arming, disarming, and
// closures posted from other threads running on the GUI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <thread>
#include <vector>

#include "app/qt/qt_host.h"

using namespace vela;

namespace {

TEST(QtHost, TimersFireOnceInDueOrderAndCanBeReplacedOrDisarmed) {
  QtHost host;
  std::vector<int> fired;
  host.ArmTimer(101, 60, [&] { fired.push_back(101); });
  host.ArmTimer(100, 0, [&] { fired.push_back(100); });
  host.ArmTimer(102, 30, [&] { fired.push_back(-1); });
  host.ArmTimer(102, 90, [&] { fired.push_back(102); });  // replaces the first closure and delay
  host.ArmTimer(103, 10, [&] { fired.push_back(103); });
  host.DisarmTimer(103);
  EXPECT_TRUE(host.IsTimerArmed(101));
  EXPECT_FALSE(host.IsTimerArmed(103));
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired.size() == 3; }, 2000));
  QTest::qWait(50);
  EXPECT_EQ(fired, (std::vector<int>{100, 101, 102}));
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
  QTest::qWait(30);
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

}  // namespace
