// The check page's workers and verdict, against ports on loopback and harmless
// stand-ins for the route commands.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/app_messages.h"
#include "app/communication_check.h"
#include "support/test_net.h"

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

}  // namespace
