// The port-scan schedule on a stepped clock, with probes of a scripted kind in
// place of the wire: devices served in turn, the classes' order, the suspect
// cap, one retry of an unanswered probe (a reset is final), the shared budget,
// and each port's state reported as soon as it is known.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dis/base/fake_clock.h"
#include "dis/base/log_capture.h"
#include "dis/mgr/port_scan_mgr.h"
#include "support/test_net.h"

namespace {

enum Answer { OPEN, RESET, SILENT, LOST_ONCE };

struct Sent {
  uint32_t at;
  int device;  // last byte of the address
  uint16_t port;
  int cls;  // the probe's class when it went out
  int waitingBetter;  // probes of better classes still waiting for a token then
};

struct Wire;
struct ScriptedProbe {
  TPortScanner base;
  Wire* wire;
  int device;
};

struct Wire {
  TDisPortScanner* engine = nullptr;
  std::map<std::pair<int, uint16_t>, Answer> answers;  // default RESET
  std::map<std::pair<int, uint16_t>, int> tries;
  std::vector<Sent> sent;
  int classOf[256] = {};
};

int DeviceOf(const TNetAddr* ip) { return ip->address[3]; }

KEX_RESULT ScriptedScan(TPortScanner* s) {
  auto* probe = reinterpret_cast<ScriptedProbe*>(s);
  Wire* wire = probe->wire;
  const auto key = std::make_pair(probe->device, s->remotePort);
  const uint32_t now = FakeClock::Now();
  if (s->stat == PORT_SCAN_STAT_NOT_STARTED) {
    int better = 0;
    // The class the engine sent it in is the device's class at that moment.
    const int cls = wire->classOf[probe->device];
    for (int c = 0; c < cls; ++c) better += wire->engine->unsent[c];
    wire->sent.push_back({now, probe->device, s->remotePort, cls, better});
    ++wire->tries[key];
    s->startTime = now;
    s->stat = PORT_SCAN_STAT_CONNECTING;
    return KEX_E_WOULDBLOCK;
  }
  auto it = wire->answers.find(key);
  Answer answer = it == wire->answers.end() ? RESET : it->second;
  if (answer == LOST_ONCE) answer = wire->tries[key] == 1 ? SILENT : OPEN;
  if (answer == SILENT) {
    if (static_cast<int32_t>(now - s->startTime) <= s->timeLimit) return KEX_E_WOULDBLOCK;
    s->stat = PORT_SCAN_STAT_TIMEDOUT;
    return KEX_E_GENERIC;
  }
  s->stat = PORT_SCAN_STAT_CONNECTED;
  return answer == OPEN ? KEX_E_OK : KEX_E_GENERIC;
}

void ReleaseProbe(TPortScanner* s) { std::free(s); }

TPortScanner* MakeProbe(const TNetAddr* target, uint16_t port, void* context) {
  auto* probe = static_cast<ScriptedProbe*>(std::calloc(1, sizeof(ScriptedProbe)));
  TPortScanner_Initialize(&probe->base, target, port, ScriptedScan, ReleaseProbe);
  probe->wire = static_cast<Wire*>(context);
  probe->device = DeviceOf(target);
  return &probe->base;
}

struct Report {
  uint32_t at;
  int device;
  int event;
  int port;
  int state;
  std::vector<int> recordPorts;
};

struct Schedule {
  FakeClock clock{1000};
  TDisBase* base = DisBase_New();
  TDisPortScanMgr* mgr = DisPortScanMgr_New(base);
  Wire wire;
  std::vector<Report> reports;

  Schedule(int32_t rate, int32_t burst, int32_t perDevice) {
    wire.engine = base->portScanner;
    TDisProbeBudget_SetRate(&base->probeBudget, rate, burst);
    TDisPortScanMgr_SetScanMode(mgr, DIS_PORTSCAN_MODE_TCPSCAN);
    TDisPortScanMgr_SetDeviceInFlight(mgr, perDevice);
    TDisPortScanMgr_SetScannerFactoryForTest(mgr, MakeProbe, &wire);
    TDisPortScanMgr_SetEventCallback(
        mgr,
        [](int32_t event, const TNetAddr* ip, const TDisPortState* state, const TDisPortScanData* data, void* ctx) {
          auto* self = static_cast<Schedule*>(ctx);
          Report r{FakeClock::Now(), DeviceOf(ip), event, 0, -1, {}};
          if (state != nullptr) r.port = state->port, r.state = state->state;
          for (ListNode* n = data != nullptr ? TList_First(&data->states) : nullptr; n != nullptr;
               n = TList_Next(&data->states, n))
            r.recordPorts.push_back(TGenericList_Item<TDisPortState>(n)->port);
          self->reports.push_back(r);
        },
        this);
  }
  ~Schedule() {
    TDisPortScanMgr_Delete(mgr);
    TDisBase_Delete(base);
  }
  void Ports(const std::vector<int32_t>& ports) {
    TIntList* list = IntList_NewArray(ports.data(), static_cast<int32_t>(ports.size()));
    ASSERT_EQ(TDisPortScanMgr_SetPortList(mgr, list), KEX_E_OK);
    TIntList_Delete(list);
  }
  void Start(int device, int cls) {
    const TNetAddr ip = TestIpv4(10, 0, 0, static_cast<uint8_t>(device));
    const uint8_t mac[6] = {2, 0, 0, 0, 0, static_cast<uint8_t>(device)};
    wire.classOf[device] = cls;
    ASSERT_EQ(TDisPortScanMgr_StartScanAs(mgr, &ip, mac, cls), KEX_E_OK);
  }
  // Steps the clock 1 ms at a time, driving the engine, until every scan ended.
  bool Run(uint32_t limitMs = 60000) {
    for (uint32_t t = 0; t < limitMs; ++t) {
      if (mgr->tasks.count == 0) return true;
      TDisPortScanner_Progress(base->portScanner);
      clock.Advance(1);
    }
    return mgr->tasks.count == 0;
  }
  std::vector<int> SentDevices() const {
    std::vector<int> out;
    for (const Sent& s : wire.sent) out.push_back(s.device);
    return out;
  }
  const Report* Find(int device, int event, int port = 0) const {
    for (const Report& r : reports)
      if (r.device == device && r.event == event && r.port == port) return &r;
    return nullptr;
  }
};

}  // namespace

TEST(PortScanSchedule, DevicesTakeTurnsAndCommonPortsGoFirst) {
  Schedule s(1000, 1, 1);
  s.Ports({9999, 22, 7, 80, 443});
  for (int device : {1, 2, 3}) s.Start(device, DIS_PORTSCAN_CLASS_ORDINARY);
  ASSERT_TRUE(s.Run());
  // One probe each in turn, so no device waits for another's whole list.
  std::vector<int> expected;
  for (int round = 0; round < 5; ++round)
    for (int device : {1, 2, 3}) expected.push_back(device);
  EXPECT_EQ(s.SentDevices(), expected);
  std::vector<uint16_t> order;
  for (const Sent& sent : s.wire.sent)
    if (sent.device == 1) order.push_back(sent.port);
  EXPECT_EQ(order, (std::vector<uint16_t>{80, 443, 22, 9999, 7}));
  // The record keeps the list's order.
  const Report* done = s.Find(2, DIS_PORTSCAN_MGR_EVENT_DONE);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->recordPorts, (std::vector<int>{9999, 22, 7, 80, 443}));
}

TEST(PortScanSchedule, ManyDevicesStartingTogetherEachGetTheirFirstPortsSoon) {
  Schedule s(1000, 1, DIS_PORTSCAN_DEVICE_IN_FLIGHT);
  std::vector<int32_t> ports;
  for (int32_t p = 1; p <= 30; ++p) ports.push_back(p);
  s.Ports(ports);
  for (int device = 1; device <= 8; ++device) s.Start(device, DIS_PORTSCAN_CLASS_ORDINARY);
  ASSERT_TRUE(s.Run());
  // Every device's first probes go out before any device has more than its first window out.
  std::map<int, int> early;
  for (size_t i = 0; i < 8u * DIS_PORTSCAN_FIRST_WINDOW; ++i) ++early[s.wire.sent[i].device];
  for (int device = 1; device <= 8; ++device) EXPECT_EQ(early[device], DIS_PORTSCAN_FIRST_WINDOW) << device;
  EXPECT_EQ(s.wire.sent.size(), 8u * 30u);
}

TEST(PortScanSchedule, BetterClassesGoFirstAndSuspectsTwoAtATime) {
  Schedule s(1000, 1, 2);
  s.Ports({1, 2, 3, 4, 5, 6});
  for (int device : {11, 12, 13}) s.Start(device, DIS_PORTSCAN_CLASS_SUSPECT);
  s.Start(21, DIS_PORTSCAN_CLASS_ORDINARY);
  s.Start(31, DIS_PORTSCAN_CLASS_PREFERRED);
  ASSERT_TRUE(s.Run());
  ASSERT_EQ(s.wire.sent.size(), 5u * 6u);
  // A probe leaves only when no probe of a better class waits for a token.
  for (const Sent& sent : s.wire.sent) EXPECT_EQ(sent.waitingBetter, 0) << sent.device << ":" << sent.port;
  EXPECT_EQ(s.wire.sent.front().device, 31);
  // The third suspect starts only when one of the first two has finished.
  uint32_t firstOf13 = UINT32_MAX;
  for (const Sent& sent : s.wire.sent)
    if (sent.device == 13) firstOf13 = std::min(firstOf13, sent.at);
  const Report* done11 = s.Find(11, DIS_PORTSCAN_MGR_EVENT_DONE);
  const Report* done12 = s.Find(12, DIS_PORTSCAN_MGR_EVENT_DONE);
  ASSERT_TRUE(done11 != nullptr && done12 != nullptr);
  EXPECT_GE(firstOf13, std::min(done11->at, done12->at));
}

TEST(PortScanSchedule, SuspectsWaitingAreBounded) {
  LogCapture log;
  {
    Schedule s(1000, 1, 1);
    s.Ports({1});
    const int most = DIS_PORTSCAN_SUSPECT_ACTIVE + DIS_PORTSCAN_SUSPECT_WAITING;
    for (int device = 1; device <= most; ++device) s.Start(device, DIS_PORTSCAN_CLASS_SUSPECT);
    for (int device = most + 1; device <= most + 3; ++device) {
      const TNetAddr ip = TestIpv4(10, 0, 0, static_cast<uint8_t>(device));
      EXPECT_EQ(TDisPortScanMgr_StartScanAs(s.mgr, &ip, nullptr, DIS_PORTSCAN_CLASS_SUSPECT), KEX_E_GENERIC);
    }
    // Ordinary devices are never turned away.
    s.Start(200, DIS_PORTSCAN_CLASS_ORDINARY);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.wire.sent.size(), static_cast<size_t>(most + 1));
  }
  int refusals = 0;
  for (const std::string& line : log.Lines())
    refusals += line.find("too many suspect addresses waiting. ignored.") != std::string::npos;
  EXPECT_EQ(refusals, 1) << "logged once per filling";
}

TEST(PortScanSchedule, ARunningScanMovesToTheClassItEarns) {
  Schedule s(1000, 1, 1);
  s.Ports({1, 2, 3, 4});
  s.Start(21, DIS_PORTSCAN_CLASS_ORDINARY);
  s.Start(22, DIS_PORTSCAN_CLASS_ORDINARY);
  TNetAddr second = TestIpv4(10, 0, 0, 22);
  s.wire.classOf[22] = DIS_PORTSCAN_CLASS_PREFERRED;
  ASSERT_EQ(TDisPortScanMgr_SetClass(s.mgr, &second, DIS_PORTSCAN_CLASS_PREFERRED), KEX_E_OK);
  // Starting a scan that runs only changes its class.
  ASSERT_EQ(TDisPortScanMgr_StartScanAs(s.mgr, &second, nullptr, DIS_PORTSCAN_CLASS_PREFERRED), KEX_E_OK);
  EXPECT_EQ(s.mgr->tasks.count, 2);
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.wire.sent.front().device, 22);
  for (const Sent& sent : s.wire.sent) EXPECT_EQ(sent.waitingBetter, 0);
  TNetAddr none = TestIpv4(10, 0, 0, 99);
  EXPECT_EQ(TDisPortScanMgr_SetClass(s.mgr, &none, DIS_PORTSCAN_CLASS_SUSPECT), KEX_E_NOTFOUND);
}

TEST(PortScanSchedule, AnUnansweredProbeIsTriedAgainAResetIsFinal) {
  Schedule s(1000, 16, 16);
  s.Ports({80, 81, 82, 83});
  s.wire.answers[{1, 80}] = OPEN;
  s.wire.answers[{1, 81}] = RESET;
  s.wire.answers[{1, 82}] = SILENT;
  s.wire.answers[{1, 83}] = LOST_ONCE;
  // A device that answers nothing: every port is tried twice.
  s.wire.answers[{2, 80}] = SILENT;
  s.wire.answers[{2, 81}] = SILENT;
  s.wire.answers[{2, 82}] = SILENT;
  s.wire.answers[{2, 83}] = SILENT;
  s.Start(1, DIS_PORTSCAN_CLASS_PREFERRED);
  s.Start(2, DIS_PORTSCAN_CLASS_PREFERRED);
  ASSERT_TRUE(s.Run());
  EXPECT_EQ((s.wire.tries[{1, 80}]), 1);
  EXPECT_EQ((s.wire.tries[{1, 81}]), 1);
  EXPECT_EQ((s.wire.tries[{1, 82}]), DIS_PORTSCAN_TRIES_ANSWERING) << "the device answers other probes";
  EXPECT_EQ((s.wire.tries[{1, 83}]), 2);
  for (uint16_t port = 80; port <= 83; ++port) EXPECT_EQ((s.wire.tries[{2, port}]), DIS_PORTSCAN_TRIES) << port;
  uint32_t first82 = 0, second82 = 0;
  for (const Sent& sent : s.wire.sent)
    if (sent.device == 1 && sent.port == 82) (first82 == 0 ? first82 : second82) = sent.at;
  EXPECT_GT(second82 - first82, static_cast<uint32_t>(DIS_PORTSCAN_FIRST_TRY_MS));

  const Report* open80 = s.Find(1, DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, 80);
  const Report* reset81 = s.Find(1, DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, 81);
  const Report* silent82 = s.Find(1, DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, 82);
  const Report* lost83 = s.Find(1, DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, 83);
  const Report* done = s.Find(1, DIS_PORTSCAN_MGR_EVENT_DONE);
  ASSERT_TRUE(open80 && reset81 && silent82 && lost83 && done);
  EXPECT_EQ(open80->state, DIS_PORT_STATE_OPEN);
  EXPECT_EQ(reset81->state, DIS_PORT_STATE_CLOSED);
  EXPECT_EQ(silent82->state, DIS_PORT_STATE_CLOSED);
  EXPECT_EQ(lost83->state, DIS_PORT_STATE_OPEN);
  // The open port is told at once, long before the silent one lets the scan end,
  // so its follow-up need not wait for the whole scan.
  EXPECT_LT(open80->at + 1000, done->at);
  EXPECT_GT(silent82->at - first82, static_cast<uint32_t>(DIS_PORTSCAN_FIRST_TRY_MS + DIS_PORTSCAN_RETRY_MS));
}

TEST(PortScanSchedule, TheBudgetBoundsEveryStretchOfTime) {
  const int32_t rate = 100, burst = 5;
  Schedule s(rate, burst, 16);
  std::vector<int32_t> ports;
  for (int32_t p = 1; p <= 20; ++p) ports.push_back(p);
  s.Ports(ports);
  for (int device = 1; device <= 5; ++device) s.Start(device, DIS_PORTSCAN_CLASS_ORDINARY);
  // While probes wait, the engine asks to be called again when the next token is there.
  TDisPortScanner_Progress(s.base->portScanner);
  const int32_t delay = TDisPortScanner_NextDelayMs(s.base->portScanner);
  EXPECT_GE(delay, 1);
  EXPECT_LE(delay, static_cast<int32_t>(PORT_SCAN_ANSWER_POLL_MS));
  ASSERT_TRUE(s.Run());
  ASSERT_EQ(s.wire.sent.size(), 100u);
  for (size_t i = 0; i < s.wire.sent.size(); ++i) {
    for (size_t j = i; j < s.wire.sent.size(); ++j) {
      const uint32_t span = s.wire.sent[j].at - s.wire.sent[i].at;
      ASSERT_LE(static_cast<int64_t>(j - i + 1), burst + static_cast<int64_t>(span) * rate / 1000 + 1)
          << "probes " << i << ".." << j;
    }
  }
  EXPECT_EQ(TDisPortScanner_NextDelayMs(s.base->portScanner), -1);  // idle
}

TEST(PortScanSchedule, OrderOfAListWithoutCommonPortsIsTheList) {
  const uint16_t ports[] = {7, 9, 7, 80, 1};
  int32_t order[5];
  DisPortScan_MakeScanOrder(ports, 5, order);
  EXPECT_EQ(std::vector<int32_t>(order, order + 5), (std::vector<int32_t>{3, 0, 1, 2, 4}));
}
