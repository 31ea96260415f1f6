// The port-scan manager against the lab's devices: TCP connect and SYN scans
// find each device's open ports as the inventory lists them (the printer's
// dropped port counts as closed, after a second try), each port reported once
// and the record in list order, and the default list of 66 ports on every
// device finishes well within a detection.
#include <algorithm>
#include <map>
#include <set>

#include "dis/base/peer_adapter_map.h"
#include "dis/base/poll_host.h"
#include "dis/core/dis_pref.h"
#include "dis/mgr/port_scan_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "dis/proto/syn_answer_tap.h"
#include "dis_lab_util.h"

namespace {

const char* const kDevices[] = {"router", "nas", "printer", "tv", "cam", "leaver", "jp"};

struct Scan {
  std::vector<std::pair<int32_t, int32_t>> perPort;  // in event order
  std::vector<std::pair<int32_t, int32_t>> record;
  int32_t end = -1;
};

std::string NodeOf(const TNetAddr* ip) {
  char text[KEX_NETADDR_TEXT_SIZE];
  if (TNetAddr_WriteText(ip, text) < 0) return "";
  for (const char* node : kDevices)
    if (dislab::Fact(node, "ip") == text) return node;
  return text;
}

struct Fixture {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisPortScanMgr* mgr = DisPortScanMgr_New(base);
  std::map<std::string, Scan> scans;
  Fixture() {
    TDisPortScanMgr_SetEventCallback(
        mgr,
        [](int32_t event, const TNetAddr* ip, const TDisPortState* state, const TDisPortScanData* data, void* ctx) {
          Scan& s = (*static_cast<std::map<std::string, Scan>*>(ctx))[NodeOf(ip)];
          if (event == DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED) s.perPort.emplace_back(state->port, state->state);
          if (event != DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED) s.end = event;
          if (data == nullptr) return;
          for (ListNode* n = TList_First(&data->states); n != nullptr; n = TList_Next(&data->states, n)) {
            const TDisPortState* ps = TGenericList_Item<TDisPortState>(n);
            s.record.emplace_back(ps->port, ps->state);
          }
        },
        &scans);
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
  void SetSynMode() {
    kexDeviceClearAdapterMapPeer();
    kexDeviceMakeAdapterMapPeer();
    const std::string nicId = "\\Device\\NPF_{" + dislab::Fact("lab", "pc_if") + "}";
    ASSERT_EQ(TDisPortScanMgr_SetNicID(mgr, nicId.c_str()), KEX_E_OK);
    TNetAddr pc = dislab::Addr("pc");
    ASSERT_EQ(TDisPortScanMgr_SetLocalAddr(mgr, &pc), KEX_E_OK);
    ASSERT_EQ(TDisPortScanMgr_SetScanMode(mgr, DIS_PORTSCAN_MODE_SYNSCAN), KEX_E_OK);
  }
  void ScanAll(const std::vector<std::string>& nodes) {
    for (const auto& node : nodes) {
      TNetAddr ip = dislab::Addr(node);
      uint8_t mac[6];
      ASSERT_TRUE(dislab::Mac(node, mac));
      ASSERT_EQ(TDisPortScanMgr_StartScan(mgr, &ip, mac), KEX_E_OK) << node;
    }
    host.RunUntil([&] { return mgr->tasks.count == 0; }, 60000);
    EXPECT_EQ(mgr->tasks.count, 0);
  }
};

// Every device's open ports, the printer's dropped one, and a port nobody serves.
std::vector<int32_t> LabPorts() {
  std::set<int32_t> ports{1};
  for (const char* node : kDevices)
    for (int p : dislab::Ports(node, "open_tcp")) ports.insert(p);
  for (int p : dislab::Ports("printer", "dropped_tcp")) ports.insert(p);
  return {ports.begin(), ports.end()};
}

// Each port reported once, the record in list order, open exactly where the inventory says.
void CheckScans(const std::map<std::string, Scan>& scans, const std::vector<int32_t>& ports,
                const std::vector<std::string>& nodes) {
  for (const auto& node : nodes) {
    SCOPED_TRACE(node);
    auto it = scans.find(node);
    ASSERT_NE(it, scans.end());
    const Scan& s = it->second;
    EXPECT_EQ(s.end, DIS_PORTSCAN_MGR_EVENT_DONE);
    std::vector<std::pair<int32_t, int32_t>> reported = s.perPort, recorded = s.record;
    std::sort(reported.begin(), reported.end());
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(reported, recorded);
    std::vector<int32_t> order;
    std::set<int32_t> open;
    for (auto [port, state] : s.record) {
      order.push_back(port);
      if (state == DIS_PORT_STATE_OPEN) open.insert(port);
    }
    EXPECT_EQ(order, ports);
    std::set<int32_t> expected;
    for (int p : dislab::Ports(node, "open_tcp"))
      if (std::find(ports.begin(), ports.end(), p) != ports.end()) expected.insert(p);
    EXPECT_EQ(open, expected);
  }
}

const std::vector<std::string> kNodes(std::begin(kDevices), std::end(kDevices));

}  // namespace

TEST(PortScanMgrLab, TcpScanFindsTheOpenPorts) {
  REQUIRE_LAB();
  Fixture f;
  ASSERT_EQ(TDisPortScanMgr_SetScanMode(f.mgr, DIS_PORTSCAN_MODE_TCPSCAN), KEX_E_OK);
  const std::vector<int32_t> ports = LabPorts();
  f.SetPorts(ports);
  f.ScanAll(kNodes);
  CheckScans(f.scans, ports, kNodes);
}

TEST(PortScanMgrLab, SynScanFindsTheOpenPorts) {
  REQUIRE_LAB();
  Fixture f;
  f.SetSynMode();
  const std::vector<int32_t> ports = LabPorts();
  f.SetPorts(ports);
  f.ScanAll(kNodes);
  CheckScans(f.scans, ports, kNodes);
}

TEST(PortScanMgrLab, DefaultListOnEveryDeviceAtOnce) {
  REQUIRE_LAB();
  Fixture f;
  f.SetSynMode();
  TIntList* defaults = DisPref_MakeDefaultPortList();
  ASSERT_NE(defaults, nullptr);
  ASSERT_EQ(TDisPortScanMgr_SetPortList(f.mgr, defaults), KEX_E_OK);
  std::vector<int32_t> ports;
  for (ListNode* n = TList_First(defaults); n != nullptr; n = TList_Next(defaults, n))
    ports.push_back(TIntList_GetValue(defaults, n));
  TIntList_Delete(defaults);
  EXPECT_EQ(ports.size(), 66u);
  // The scans run side by side under the probe budget: all of them end well
  // within the shortest detection the survey offers.
  f.ScanAll(kNodes);
  CheckScans(f.scans, ports, kNodes);
  EXPECT_EQ(SynAnswerTap_CountForTest(), 0) << "the answer tap closed with its last probe";
}
