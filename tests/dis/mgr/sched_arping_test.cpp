// The arping and the scheduled sweep on a stepped clock with the real ARP
// engine's queue: address order, the window of queued requests, the DONE rules
// for /24, /30 and /32, silent stop, refused starts and stops, the timer
// failure; and a whole /24 through the paced engine on a scripted link.
#include "dis/mgr/sched_arping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/proto/arp_fake_link.h"
#include "mgr_test_util.h"

namespace {

using mgrtest::Ip;
using mgrtest::IpText;
using mgrtest::MacText;

struct Events {
  std::vector<std::string> seen;  // "FOUND 192.168.77.1 02:..", "NOT_FOUND ..", "DONE", "FAILED"
  int done = 0;
};

void OnSweep(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context) {
  auto* e = static_cast<Events*>(context);
  std::string name = DisSchedArpingEvent_Name(event);
  name = name.substr(std::string("DIS_SCHED_ARPING_EVENT_").size());
  if (event == DIS_SCHED_ARPING_EVENT_DONE) ++e->done;
  if (ip != nullptr) name += " " + IpText(ip);
  if (mac != nullptr) name += " " + MacText(mac);
  e->seen.push_back(name);
}

const uint8_t kDeviceMac[6] = {0x02, 0x77, 0, 0, 0, 0x14};

class SchedArpingTest : public mgrtest::MgrFixture {
 protected:
  void SetUp() override {
    MgrFixture::SetUp();
    arping = DisArping_New(base);
    ASSERT_NE(arping, nullptr);
    ASSERT_EQ(TDisArping_SetNicID(arping, nicId), KEX_E_OK);
    sweep = DisSchedArping_New(arping, base);
    ASSERT_NE(sweep, nullptr);
    TDisSchedArping_SetEventCallback(sweep, OnSweep, &events);
  }
  void TearDown() override {
    TDisSchedArping_Delete(sweep);
    TDisArping_Delete(arping);
    EXPECT_EQ(EngineTasks(), 0) << "no engine task left behind";
    MgrFixture::TearDown();
  }
  void Configure(const char* local, const char* mask) {
    TNetAddr l = Ip(local), m = Ip(mask);
    ASSERT_EQ(TDisSchedArping_SetNetAddrInfo(sweep, &l, &m), KEX_E_OK);
  }
  // Targets of the outstanding requests, in issue order.
  std::vector<std::string> Outstanding() const {
    std::vector<std::string> out;
    for (ListNode* n = TList_First(&arping->tasks); n != nullptr; n = TList_Next(&arping->tasks, n))
      out.push_back(IpText(&TGenericList_Item<TDisArpingTask>(n)->target));
    return out;
  }
  // Completes the oldest outstanding request: answered by kDeviceMac, or silent.
  void CompleteOldest(bool answered) {
    ListNode* node = TList_First(&arping->tasks);
    ASSERT_NE(node, nullptr);
    Report(TGenericList_Item<TDisArpingTask>(node)->msgHandle,
           answered ? DIS_ARP_RESULT_REPLY : DIS_ARP_RESULT_TIMEDOUT, answered ? kDeviceMac : nullptr,
           DisArping_ArpCallback, node);
  }

  TDisArping* arping = nullptr;
  TDisSchedArping* sweep = nullptr;
  Events events;
};

TEST_F(SchedArpingTest, Slash24IsQueuedInOneWindowInOrderThenDone) {
  Configure("192.168.77.10", "255.255.255.0");
  EXPECT_EQ(sweep->targetCount, 255u);
  ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
  EXPECT_EQ(TDisSchedArping_GetState(sweep), DIS_SCHED_ARPING_STAT_ACTIVE);
  Advance(1);  // the first tick follows the start after 1 ms

  // The default budget (200 per second) makes a window of 600: the whole /24 at once.
  std::vector<std::string> issued = Outstanding();
  ASSERT_EQ(issued.size(), 254u);
  for (int i = 0; i < 254; ++i) EXPECT_EQ(issued[static_cast<size_t>(i)], "192.168.77." + std::to_string(i + 1));
  EXPECT_EQ(EngineTasks(), 254);
  EXPECT_EQ(Timers(), 0) << "no further tick once every address is issued";
  for (int completed = 0; !Outstanding().empty(); ++completed) {
    EXPECT_EQ(events.done, 0);
    CompleteOldest(completed % 2 == 1);
  }
  EXPECT_EQ(events.done, 1);
  EXPECT_EQ(events.seen.back(), "DONE");
  EXPECT_EQ(events.seen.size(), 255u);
  EXPECT_EQ(events.seen[0], "NOT_FOUND 192.168.77.1");
  EXPECT_EQ(events.seen[1], "FOUND 192.168.77.2 02:77:00:00:00:14");
  EXPECT_EQ(TDisSchedArping_GetState(sweep), DIS_SCHED_ARPING_STAT_INACTIVE);
  EXPECT_EQ(sweep->nextIndex, 0u);
}

TEST_F(SchedArpingTest, ASlowBudgetMakesASmallWindowToppedUpEachTick) {
  TDisProbeBudget_SetRate(&base->probeBudget, 2, 1);  // window: the minimum, 16
  Configure("192.168.77.10", "255.255.255.0");
  ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
  Advance(1);
  EXPECT_EQ(Outstanding().size(), 16u);
  for (int i = 0; i < 5; ++i) CompleteOldest(false);
  EXPECT_EQ(Outstanding().size(), 11u) << "completions wait for the next tick";
  Advance(DIS_SCHED_ARPING_TICK_PERIOD - 1);
  EXPECT_EQ(Outstanding().size(), 11u);
  Advance(1);
  ASSERT_EQ(Outstanding().size(), 16u);
  EXPECT_EQ(Outstanding().front(), "192.168.77.6");
  EXPECT_EQ(Outstanding().back(), "192.168.77.21");
  EXPECT_EQ(events.done, 0);
}

TEST_F(SchedArpingTest, Slash30AndSlash32) {
  struct Case {
    const char* local;
    const char* mask;
    std::vector<std::string> targets;
  };
  const Case cases[] = {
      {"192.168.77.9", "255.255.255.252", {"192.168.77.9", "192.168.77.10"}},
      {"192.168.77.9", "255.255.255.255", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    events = Events{};
    Configure(c.local, c.mask);
    ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
    Advance(1);
    EXPECT_EQ(Outstanding(), c.targets) << "all in the first tick";
    EXPECT_EQ(Timers(), 0) << "no further tick once every address is issued";
    for (size_t i = 0; i < c.targets.size(); ++i) {
      EXPECT_EQ(events.done, 0) << "DONE waits for the last completion";
      CompleteOldest(false);
    }
    EXPECT_EQ(events.done, 1);
    EXPECT_EQ(events.seen.size(), c.targets.size() + 1);
    EXPECT_EQ(TDisSchedArping_GetState(sweep), DIS_SCHED_ARPING_STAT_INACTIVE);
  }
}

TEST_F(SchedArpingTest, StopCancelsSilentlyAndStateRulesHold) {
  LogCapture log;
  Configure("192.168.77.10", "255.255.255.0");
  EXPECT_EQ(TDisSchedArping_Stop(sweep), KEX_E_ILLSTAT);
  ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
  Advance(1);
  EXPECT_EQ(TDisSchedArping_Start(sweep), KEX_E_ILLSTAT);
  TNetAddr other = Ip("192.168.77.11"), mask = Ip("255.255.255.0");
  EXPECT_EQ(TDisSchedArping_SetNetAddrInfo(sweep, &other, &mask), KEX_E_ILLSTAT);
  EXPECT_EQ(Outstanding().size(), 254u) << "the refused start disturbed nothing";

  ASSERT_EQ(TDisSchedArping_Stop(sweep), KEX_E_OK);
  EXPECT_EQ(EngineTasks(), 0);
  EXPECT_EQ(TDisArping_Count(arping), 0);
  EXPECT_EQ(Timers(), 0);
  Advance(5000);
  EXPECT_TRUE(events.seen.empty());
  EXPECT_EQ(TDisSchedArping_GetState(sweep), DIS_SCHED_ARPING_STAT_INACTIVE);

  // A new sweep starts again at network + 1.
  ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
  Advance(1);
  ASSERT_EQ(Outstanding().size(), 254u);
  EXPECT_EQ(Outstanding().front(), "192.168.77.1");
  EXPECT_TRUE(log.Has("WARN", "TDisSchedArping_Stop", "scheduled arping is not active."));
  EXPECT_TRUE(log.Has("WARN", "TDisSchedArping_Start", "scheduled arping is active."));
}

TEST_F(SchedArpingTest, DifferingLocalAddressIsRefused) {
  LogCapture log;
  Configure("192.168.77.10", "255.255.255.0");
  EXPECT_EQ(IpText(&arping->localAddr), "192.168.77.10") << "the sweep sets the arping's address";
  TNetAddr other = Ip("192.168.77.99");
  ASSERT_EQ(TDisArping_SetLocalAddr(arping, &other), KEX_E_OK);
  EXPECT_EQ(TDisSchedArping_Start(sweep), KEX_E_ILLSTAT);
  EXPECT_EQ(TDisSchedArping_GetState(sweep), DIS_SCHED_ARPING_STAT_INACTIVE);
  EXPECT_EQ(Timers(), 0);
  EXPECT_TRUE(log.Has("ERROR", "TDisSchedArping_ValidateConfig", "discarding local IP addresses"));
}

TEST_F(SchedArpingTest, UnconfiguredStartIsRefused) {
  EXPECT_EQ(TDisSchedArping_Start(sweep), KEX_E_ILLSTAT);
}

TEST_F(SchedArpingTest, TickTimerFailureCancelsAndReportsFailed) {
  Configure("192.168.77.10", "255.255.255.0");
  TDisProbeBudget_SetRate(&base->probeBudget, 2, 1);  // a window smaller than the subnet
  sweep->tickPeriod = -1;  // the timer list refuses a negative period
  ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
  Advance(1);
  EXPECT_EQ(events.seen, std::vector<std::string>{"FAILED"});
  EXPECT_EQ(TDisArping_Count(arping), 0);
  EXPECT_EQ(EngineTasks(), 0);
  EXPECT_EQ(TDisSchedArping_GetState(sweep), DIS_SCHED_ARPING_STAT_INACTIVE);
}

TEST_F(SchedArpingTest, NamesOfStatesAndEvents) {
  EXPECT_STREQ(DisSchedArpingStat_Name(0), "DIS_SCHED_ARPING_STAT_ACTIVE");
  EXPECT_STREQ(DisSchedArpingStat_Name(1), "DIS_SCHED_ARPING_STAT_INACTIVE");
  EXPECT_STREQ(DisSchedArpingStat_Name(2), "DIS_SCHED_ARPING_STAT_<Unknown>");
  EXPECT_STREQ(DisSchedArpingEvent_Name(3), "DIS_SCHED_ARPING_EVENT_NOT_FOUND");
  EXPECT_STREQ(DisSchedArpingEvent_Name(-1), "DIS_SCHED_ARPING_EVENT_<Unknown>");
  EXPECT_STREQ(DisArpingResult_Name(1), "DIS_ARPING_RESULT_FAILED");
  EXPECT_STREQ(DisArpingResult_Name(2), "DIS_ARPING_RESULT_<Unknown>");
}

struct Resolved {
  int calls = 0;
  int32_t result = -1;
  std::string mac;
};

void OnArping(int32_t result, const TNetAddr*, const uint8_t* mac, ListNode*, void* context) {
  auto* r = static_cast<Resolved*>(context);
  ++r->calls;
  r->result = result;
  r->mac = MacText(mac);
}

TEST_F(SchedArpingTest, ArpingRefusalsResultsAndCancel) {
  LogCapture log;
  Resolved r;
  TNetAddr target = Ip("192.168.77.20");
  TDisArping* bare = DisArping_New(base);
  EXPECT_EQ(TDisArping_SendRequest(bare, &target, OnArping, &r), nullptr);
  EXPECT_EQ(TDisArping_SetNicID(bare, nicId), KEX_E_OK);
  EXPECT_EQ(TDisArping_SendRequest(bare, &target, OnArping, &r), nullptr);
  EXPECT_EQ(TDisArping_SendRequest(bare, nullptr, OnArping, &r), nullptr);
  TString* unknownNic = String_NewCS("\\Device\\NPF_{nosuchnic0}");
  TNetAddr local = Ip("192.168.77.10");
  TDisArping_SetLocalAddr(bare, &local);
  TDisArping_SetNicID(bare, unknownNic);
  EXPECT_EQ(TDisArping_SendRequest(bare, &target, OnArping, &r), nullptr);
  TString_Delete(unknownNic);
  TDisArping_Delete(bare);
  EXPECT_EQ(EngineTasks(), 0);

  TDisArping_SetLocalAddr(arping, &local);
  ListNode* answered = TDisArping_SendRequest(arping, &target, OnArping, &r);
  ListNode* cancelled = TDisArping_SendRequest(arping, &target, OnArping, &r);
  ASSERT_NE(answered, nullptr);
  ASSERT_NE(cancelled, nullptr);
  EXPECT_EQ(TDisArping_CancelRequest(arping, cancelled), KEX_E_OK);
  EXPECT_EQ(TDisArping_CancelRequest(arping, cancelled), KEX_E_NOTFOUND) << "a stale handle is refused";
  Report(TGenericList_Item<TDisArpingTask>(answered)->msgHandle, DIS_ARP_RESULT_REPLY, kDeviceMac,
         DisArping_ArpCallback, answered);
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.result, DIS_ARPING_RESULT_RESOLVED);
  EXPECT_EQ(r.mac, "02:77:00:00:00:14");
  EXPECT_EQ(TDisArping_Count(arping), 0);

  EXPECT_TRUE(log.Has("WARN", "TDisArping_SendRequest", "NIC ID is not set."));
  EXPECT_TRUE(log.Has("WARN", "TDisArping_SendRequest", "local address is not set."));
  EXPECT_TRUE(log.Has("WARN", "TDisArping_SendRequest", "invalid remote address."));
  EXPECT_TRUE(log.Has("ERROR", "TDisArping_DoTask", "kexDeviceGetMacAddrPeer"));
}

// The sweep, the arping and the paced engine together, driven as the host
// drives them (the timer engine and the ARP engine each when they ask).
TEST_F(SchedArpingTest, ASlash24ThroughThePacedEngineFindsTheAnsweringAndRespectsTheBudget) {
  ArpFakeLink link;
  const uint8_t routerIp[4] = {192, 168, 77, 1}, printerIp[4] = {192, 168, 77, 21};
  const uint8_t routerMac[6] = {0x00, 0x1a, 0x4f, 0, 0, 0x01};
  link.Answer(routerIp, routerMac);
  link.Answer(printerIp, kDeviceMac);
  Configure("192.168.77.10", "255.255.255.0");
  ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
  const uint32_t start = FakeClock::Now();
  for (int step = 0; step < 100000 && events.done == 0; ++step) {
    const int32_t timerWait = TDisTimer_Progress(base->timer);
    uint32_t wait = DIS_ARP_IDLE_WAKE_MS;
    if (TDisArp_Progress(base->arp) == KEX_E_WOULDBLOCK) wait = TDisArp_NextWakeMs(base->arp);
    if (timerWait >= 0 && static_cast<uint32_t>(timerWait) < wait) wait = timerWait > 0 ? timerWait : 1;
    clock.Advance(wait);
  }
  ASSERT_EQ(events.done, 1);
  EXPECT_LE(FakeClock::Now() - start, 4000u) << "a /24 in a few seconds";
  int found = 0, notFound = 0;
  for (const std::string& e : events.seen) {
    found += e.rfind("FOUND ", 0) == 0;
    notFound += e.rfind("NOT_FOUND ", 0) == 0;
  }
  EXPECT_EQ(found, 2);
  EXPECT_EQ(notFound, 252);
  EXPECT_NE(std::find(events.seen.begin(), events.seen.end(), "FOUND 192.168.77.1 00:1a:4f:00:00:01"),
            events.seen.end());
  EXPECT_NE(std::find(events.seen.begin(), events.seen.end(), "FOUND 192.168.77.21 02:77:00:00:00:14"),
            events.seen.end());
  // 254 first requests and one retry per silent address, within the budget.
  EXPECT_EQ(link.sent.size(), 254u + 252u);
  EXPECT_EQ(base->probeBudget.taken, link.sent.size());
  for (size_t i = 0; i + 100 < link.sent.size(); i += 50) {
    const uint32_t span = link.sent[i + 100].at - link.sent[i].at;
    EXPECT_LE(101u, DIS_PROBE_BUDGET_DEFAULT_BURST + span * DIS_PROBE_BUDGET_DEFAULT_RATE / 1000 + 1);
  }
  EXPECT_EQ(EngineTasks(), 0);
  EXPECT_EQ(link.opens, link.closes);
}

}  // namespace
