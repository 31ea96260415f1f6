// The port-scan manager with the real TCP connect scanner on loopback: per-port
// events in list order then the record, one scan per IP, the port list rules,
// the SYN mode's requirements, and revoking (also from inside an event).
#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/base/poll_host.h"
#include "dis/mgr/port_scan_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "support/test_net.h"

namespace {

struct Event {
  int32_t event;
  int32_t port = 0;
  int32_t state = -1;
  std::vector<std::pair<int32_t, int32_t>> record;
};

struct Fixture {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisPortScanMgr* mgr = DisPortScanMgr_New(base);
  std::vector<Event> events;
  std::function<void(const Event&)> onEvent;
  Fixture() {
    TDisPortScanMgr_SetEventCallback(
        mgr,
        [](int32_t event, const TNetAddr*, const TDisPortState* state, const TDisPortScanData* data, void* context) {
          auto* f = static_cast<Fixture*>(context);
          Event e{event, 0, -1, {}};
          if (state != nullptr) e.port = state->port, e.state = state->state;
          if (data != nullptr) {
            for (ListNode* n = TList_First(&data->states); n != nullptr; n = TList_Next(&data->states, n)) {
              auto* s = TGenericList_Item<TDisPortState>(n);
              e.record.emplace_back(s->port, s->state);
            }
          }
          f->events.push_back(e);
          if (f->onEvent) f->onEvent(e);
        },
        this);
  }
  ~Fixture() {
    TDisPortScanMgr_Delete(mgr);
    TDisBaseDrive_Delete(drive);
    TDisBase_Delete(base);
  }
  void SetPorts(const std::vector<int32_t>& ports) {
    TIntList* list = IntList_NewArray(ports.data(), static_cast<int32_t>(ports.size()));
    ASSERT_EQ(TDisPortScanMgr_SetPortList(mgr, list), KEX_E_OK);
    TIntList_Delete(list);
  }
  std::vector<int32_t> Ports() const {
    std::vector<int32_t> out;
    for (ListNode* n = TList_First(&mgr->ports); n != nullptr; n = TList_Next(&mgr->ports, n))
      out.push_back(TIntList_GetValue(&mgr->ports, n));
    return out;
  }
};

// A loopback port with nobody listening.
uint16_t ClosedPort() {
  uint16_t port = 0;
  int fd = ListenOnLoopback(&port);
  close(fd);
  return port;
}

}  // namespace

TEST(PortScanMgr, TcpScanReportsEachPortInOrderThenTheRecord) {
  uint16_t open = 0;
  int listener = ListenOnLoopback(&open);
  ASSERT_GE(listener, 0);
  const uint16_t closed = ClosedPort();
  LogCapture log;
  {
    Fixture f;
    ASSERT_EQ(TDisPortScanMgr_SetScanMode(f.mgr, DIS_PORTSCAN_MODE_TCPSCAN), KEX_E_OK);
    f.SetPorts({closed, open});
    TNetAddr lo = TestLoopback();
    ASSERT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, nullptr), KEX_E_OK);
    ASSERT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, nullptr), KEX_E_OK);  // pending: ignored
    EXPECT_EQ(f.mgr->tasks.count, 1);
    ASSERT_TRUE(f.host.RunUntil([&] { return f.mgr->tasks.count == 0; }, 10000));
    ASSERT_EQ(f.events.size(), 3u);
    EXPECT_EQ(f.events[0].event, DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED);
    EXPECT_EQ(f.events[0].port, closed);
    EXPECT_EQ(f.events[0].state, DIS_PORT_STATE_CLOSED);
    EXPECT_EQ(f.events[1].event, DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED);
    EXPECT_EQ(f.events[1].port, open);
    EXPECT_EQ(f.events[1].state, DIS_PORT_STATE_OPEN);
    EXPECT_EQ(f.events[2].event, DIS_PORTSCAN_MGR_EVENT_DONE);
    EXPECT_EQ(f.events[2].record, (std::vector<std::pair<int32_t, int32_t>>{{closed, DIS_PORT_STATE_CLOSED},
                                                                             {open, DIS_PORT_STATE_OPEN}}));
    // Nothing is kept between scans: the same IP can be scanned again.
    ASSERT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, nullptr), KEX_E_OK);
    ASSERT_TRUE(f.host.RunUntil([&] { return f.mgr->tasks.count == 0; }, 10000));
    EXPECT_EQ(f.events.size(), 6u);
  }
  close(listener);
  EXPECT_TRUE(log.Has("INFO", "TDisPortScanMgr_StartScan", "portscan task is pending. ignored."));
  EXPECT_TRUE(log.Has("INFO", "DisPortScanMgrTask_PortScannerEventCallback", "no portscan tasks remain. done."));
}

TEST(PortScanMgr, PortListKeepsValidPortsInOrder) {
  LogCapture log;
  {
    Fixture f;
    f.SetPorts({0, 70000, 80});
    EXPECT_EQ(f.Ports(), std::vector<int32_t>{80});
    f.SetPorts({65535, 1, -5, 22});
    EXPECT_EQ(f.Ports(), (std::vector<int32_t>{65535, 1, 22}));
    TIntList* empty = IntList_New();
    EXPECT_EQ(TDisPortScanMgr_SetPortList(f.mgr, empty), KEX_E_INVAL);
    TIntList_Delete(empty);
    EXPECT_EQ(f.Ports(), (std::vector<int32_t>{65535, 1, 22}));  // unchanged
  }
  EXPECT_TRUE(log.Has("WARN", "TDisPortScanMgr_SetPortList", "invalid port number; port=[70000]"));
  EXPECT_TRUE(log.Has("WARN", "TDisPortScanMgr_SetPortList", "port list is empty."));
}

TEST(PortScanMgr, ModesAndWhatTheSynModeNeeds) {
  LogCapture log;
  {
    Fixture f;
    EXPECT_EQ(f.mgr->mode, DIS_PORTSCAN_MODE_SYNSCAN);
    TNetAddr lo = TestLoopback();
    const uint8_t mac[6] = {2, 0, 0, 0, 0, 1};
    // No port list yet.
    EXPECT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, mac), KEX_E_GENERIC);
    f.SetPorts({80});
    EXPECT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, mac), KEX_E_GENERIC);
    EXPECT_EQ(f.mgr->tasks.count, 0);
    EXPECT_EQ(TDisPortScanMgr_SetNicID(f.mgr, "\\Device\\NPF_{no-such-nic}"), KEX_E_GENERIC);
    EXPECT_FALSE(f.mgr->hasNicId);
    EXPECT_EQ(TDisPortScanMgr_SetNicID(f.mgr, nullptr), KEX_E_INVAL);
    EXPECT_EQ(TDisPortScanMgr_SetScanMode(f.mgr, 2), KEX_E_INVAL);
    EXPECT_EQ(TDisPortScanMgr_SetScanMode(f.mgr, DIS_PORTSCAN_MODE_SYNSCAN), KEX_E_OK);
    EXPECT_EQ(TDisPortScanMgr_SetScanMode(f.mgr, DIS_PORTSCAN_MODE_TCPSCAN), KEX_E_OK);
    EXPECT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, nullptr), KEX_E_OK);  // TCP needs no NIC
    EXPECT_EQ(TDisPortScanMgr_ClearCache(f.mgr, &lo), KEX_E_OK);
    EXPECT_EQ(TDisPortScanMgr_ClearAllCache(f.mgr), KEX_E_OK);
  }
  EXPECT_TRUE(log.Has("WARN", "TDisPortScanMgr_StartTask", "port list is empty."));
  EXPECT_TRUE(log.Has("WARN", "TDisPortScanMgrTask_Initialize", "NIC ID is invalid."));
  EXPECT_TRUE(log.Has("ERROR", "TDisPortScanMgr_UpdateLocalMacAddr", "kexDeviceGetMacAddrPeer"));
  EXPECT_TRUE(log.Has("WARN", "TDisPortScanMgr_SetNicID", "invalid arguemnt"));
  EXPECT_TRUE(log.Has("WARN", "TDisPortScanMgr_SetScanMode", "invalid portscan mode."));
  EXPECT_TRUE(log.Has("INFO", "TDisPortScanMgr_SetScanMode", "portscan mode not changed; [DIS_PORTSCAN_MODE_SYNSCAN]"));
  EXPECT_TRUE(log.Has("INFO", "TDisPortScanMgr_SetScanMode",
                      "portscan mode changed; [DIS_PORTSCAN_MODE_SYNSCAN]->[DIS_PORTSCAN_MODE_TCPSCAN]"));
  EXPECT_STREQ(DisPortScanMode_Name(5), "DIS_PORTSCAN_MODE_<Unknown>");
}

TEST(PortScanMgr, RevokeStopsAScanAlsoFromInsideItsEvent) {
  uint16_t open = 0;
  int listener = ListenOnLoopback(&open);
  ASSERT_GE(listener, 0);
  Fixture f;
  TDisPortScanMgr_SetScanMode(f.mgr, DIS_PORTSCAN_MODE_TCPSCAN);
  f.SetPorts({open, open, open});
  TNetAddr lo = TestLoopback(), other = TestIpv4(127, 0, 0, 2);

  // Revoked between probes: no event at all.
  ASSERT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, nullptr), KEX_E_OK);
  EXPECT_EQ(TDisPortScanMgr_RevokeRequest(f.mgr, &other), KEX_E_NOTFOUND);
  EXPECT_EQ(TDisPortScanMgr_RevokeRequest(f.mgr, &lo), KEX_E_OK);
  EXPECT_EQ(TDisTaskQueue_Count(&f.base->portScanner->queue), 0);
  f.host.RunUntil(nullptr, 100);
  EXPECT_TRUE(f.events.empty());

  // Revoked by the owner while it handles the first port's event.
  f.onEvent = [&](const Event&) { TDisPortScanMgr_RevokeRequest(f.mgr, &lo); };
  ASSERT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, nullptr), KEX_E_OK);
  f.host.RunUntil([&] { return f.mgr->tasks.count == 0; }, 5000);
  f.host.RunUntil(nullptr, 100);
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].event, DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED);
  EXPECT_EQ(TDisTaskQueue_Count(&f.base->portScanner->queue), 0);

  // Two devices, then everything cancelled.
  f.onEvent = nullptr;
  ASSERT_EQ(TDisPortScanMgr_StartScan(f.mgr, &lo, nullptr), KEX_E_OK);
  ASSERT_EQ(TDisPortScanMgr_StartScan(f.mgr, &other, nullptr), KEX_E_OK);
  EXPECT_EQ(f.mgr->tasks.count, 2);
  EXPECT_EQ(TDisPortScanMgr_CancelAllTask(f.mgr), KEX_E_OK);
  EXPECT_EQ(f.mgr->tasks.count, 0);
  EXPECT_EQ(TDisTaskQueue_Count(&f.base->portScanner->queue), 0);
  close(listener);
}
