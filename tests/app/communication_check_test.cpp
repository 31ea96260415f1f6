// The check page's workers and verdict, against ports on loopback and harmless
// stand-ins for the route commands.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_messages.h"
#include "app/communication_check.h"
#include "support/test_net.h"

using namespace vela;

namespace {

// A TCP listener on 127.0.0.1; port() is where it listens.
class LoopbackListener {
 public:
  LoopbackListener() { fd_ = ListenOnLoopback(&port_, 4); }
  ~LoopbackListener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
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
  c.address_show = {"echo", "addresses"};
  c.route_show = {"echo", "routes"};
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
  EXPECT_TRUE(state.route_check_text.empty());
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
  state.port_list = {Tcp(open.port())};
  VerdictWaiter waiter;
  RunCheck(state, waiter);
  EXPECT_EQ(waiter.calls, 1);
  EXPECT_TRUE(waiter.verdict.usable);
  EXPECT_EQ(waiter.verdict.message, kMsgCheckUsable);
  EXPECT_EQ(state.executed.load(), 3u);
  EXPECT_EQ(state.succeeded.load(), 3u);
  EXPECT_TRUE(state.service_usable);
  EXPECT_NE(state.route_check_text.find("target.example"), std::string::npos);
  EXPECT_NE(state.port_check_text.find("通信可"), std::string::npos);
}

TEST(CommunicationCheck, OneRefusedPortMakesItUnusable) {
  LoopbackListener open;
  SurveyState state;
  state.port_list = {Tcp(open.port()), Tcp(ClosedPort())};
  VerdictWaiter waiter;
  RunCheck(state, waiter);
  EXPECT_FALSE(waiter.verdict.usable);
  EXPECT_EQ(waiter.verdict.message, kMsgCheckUnusable);
  EXPECT_EQ(waiter.verdict.reachable, (std::vector<bool>{true, false}));
  EXPECT_EQ(state.executed.load(), 3u);
  EXPECT_EQ(state.succeeded.load(), 1u);
  EXPECT_FALSE(state.service_usable);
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
  LoopbackListener open;
  SurveyState state;
  state.port_list = {Tcp(open.port())};
  // Commands that cannot start keep each round short; now and then a long one
  // must be ended by the cancel.
  RouteCheckCommands quick;
  quick.address_show = {""};
  quick.route_show = {""};
  quick.traceroute = "";
  RouteCheckCommands slow = quick;
  slow.address_show = {"sleep", "5"};
  std::atomic<int> verdicts{0};
  CommunicationCheck::Callbacks cb;
  cb.verdict = [&](const CheckVerdict&) { ++verdicts; };
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) {
    auto check = CommunicationCheck::Start(state, cb, i % 100 == 0 ? slow : quick);
    if (i % 2 == 0) std::this_thread::yield();
  }  // each check is destroyed here: cancelled and joined
  const int seen = verdicts.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(verdicts.load(), seen);  // nothing arrives after its check is gone
  EXPECT_EQ(state.executed.load(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
}

}  // namespace
