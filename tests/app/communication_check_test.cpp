// The check page's workers and verdict, against ports on loopback and harmless
// stand-ins for the route commands.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_messages.h"
#include "app/communication_check.h"
#include "support/loopback_server.h"

using namespace vela;

namespace {

// A TCP port on 127.0.0.1 that takes every connection and closes it.
class LoopbackListener {
 public:
  int port() const { return server_.Port(); }

 private:
  vela_test::LoopbackServer server_{[](int) {}};
};

// A port on loopback where nothing listens.
int ClosedPort() {
  LoopbackListener gone;
  return gone.port();
}

struct VerdictWaiter {
  std::mutex m;
  std::condition_variable cv;
  int calls = 0;
  CheckVerdict verdict;
  bool Wait() {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return calls > 0; });
  }
};

RouteCheckCommands StandIns() {
  RouteCheckCommands c;
  c.addressShow = {"echo", "addresses"};
  c.routeShow = {"echo", "routes"};
  c.traceroute = "echo";
  return c;
}

void RunCheck(SurveyState& state, VerdictWaiter& waiter) {
  CommunicationCheck::Callbacks cb;
  cb.verdict = [&](const CheckVerdict& v) {
    std::lock_guard<std::mutex> guard(waiter.m);
    waiter.verdict = v;
    ++waiter.calls;
    waiter.cv.notify_all();
  };
  auto check = CommunicationCheck::Start(state, cb, StandIns());
  ASSERT_TRUE(waiter.Wait());
  EXPECT_EQ(check->done_bits(), CommunicationCheck::kAllDone);
  // The workers never touch the state; the owner's thread applies the verdict.
  EXPECT_EQ(state.executed.load(), 0u);
  EXPECT_TRUE(state.routeCheckText.empty());
  check.reset();
  ApplyCheckVerdict(state, waiter.verdict);
}

PortCheckEntry Tcp(int port) {
  PortCheckEntry e;
  e.protocol = "TCP";
  e.port = port;
  e.host = "127.0.0.1";
  return e;
}

TEST(CommunicationCheck, AllReachableIsUsable) {
  LoopbackListener open;
  SurveyState state;
  state.settings.tracertTarget = "target.example";
  state.portList = {Tcp(open.port())};
  VerdictWaiter waiter;
  RunCheck(state, waiter);
  EXPECT_EQ(waiter.calls, 1);
  EXPECT_TRUE(waiter.verdict.usable);
  EXPECT_EQ(waiter.verdict.message, kMsgCheckUsable);
  EXPECT_EQ(state.executed.load(), 3u);
  EXPECT_EQ(state.succeeded.load(), 3u);
  EXPECT_TRUE(state.serviceUsable);
  EXPECT_NE(state.routeCheckText.find("target.example"), std::string::npos);
  EXPECT_NE(state.portCheckText.find("通信可"), std::string::npos);
}

TEST(CommunicationCheck, OneRefusedPortMakesItUnusable) {
  LoopbackListener open;
  SurveyState state;
  state.portList = {Tcp(open.port()), Tcp(ClosedPort())};
  VerdictWaiter waiter;
  RunCheck(state, waiter);
  EXPECT_FALSE(waiter.verdict.usable);
  EXPECT_EQ(waiter.verdict.message, kMsgCheckUnusable);
  EXPECT_EQ(waiter.verdict.reachable, (std::vector<bool>{true, false}));
  EXPECT_EQ(state.executed.load(), 3u);
  EXPECT_EQ(state.succeeded.load(), 1u);
  EXPECT_FALSE(state.serviceUsable);
}

TEST(CommunicationCheck, NoPortsIsUsable) {
  SurveyState state;
  VerdictWaiter waiter;
  RunCheck(state, waiter);
  EXPECT_TRUE(waiter.verdict.usable);
  EXPECT_EQ(state.succeeded.load(), 3u);
}

// Start and stop of the workers many times over, as leaving the page early
// does: each stop cancels and joins both workers, no verdict comes late and
// nothing is left running (ThreadSanitizer: make test SAN=thread LABEL=unit).
TEST(CommunicationCheck, RepeatedStartAndStopJoinsTheWorkers) {
  LoopbackListener open;  // accepts, so no connect waits on a full backlog
  SurveyState state;
  state.portList = {Tcp(open.port())};
  // Commands that cannot start keep each round short; now and then a long one
  // must be ended by the cancel.
  RouteCheckCommands quick;
  quick.addressShow = {""};
  quick.routeShow = {""};
  quick.traceroute = "";
  RouteCheckCommands slow = quick;
  slow.addressShow = {"sleep", "5"};
  for (int i = 0; i < 1000; ++i) {
    // The round's own count lives shorter than the check: a verdict given
    // after the check is gone would write to it late (AddressSanitizer sees
    // that) or be missing from the sum below.
    std::atomic<int> round{0};
    CommunicationCheck::Callbacks cb;
    cb.verdict = [&round](const CheckVerdict&) { ++round; };
    // Some rounds run to their verdict before they are stopped.
    const bool to_the_end = i % 50 == 25;
    {
      auto check = CommunicationCheck::Start(state, cb, i % 250 == 0 ? slow : quick);
      if (to_the_end) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (round.load() == 0 && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
      } else if (i % 2 == 0) {
        std::this_thread::yield();
      }
    }  // the check is destroyed here: cancelled and joined
    if (to_the_end) {
      EXPECT_EQ(round.load(), 1) << "round " << i;
    }
    EXPECT_LE(round.load(), 1) << "round " << i;
  }
  EXPECT_EQ(state.executed.load(), 0u);
}

}  // namespace
