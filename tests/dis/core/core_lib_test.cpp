// The core library's routing of manager results on real records, without any
// traffic leaving loopback: the library runs on "lo" with 127.0.0.1/30, the port
// scan connects over TCP, and arping answers are handed to the library's own
// completion function. Start/stop rules of the core library and the facade.
#include "dis/core/core_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dis/base/fake_clock.h"
#include "dis/base/log_capture.h"
#include "dis/base/peer_init.h"
#include "dis/core/core_lib_events.h"
#include "dis/core/core_lib_steps.h"
#include "dis/core/dis_lib.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/dhcp_mgr.h"
#include "dis/mgr/dis_data_all.h"
#include "dis/mgr/http_mgr.h"
#include "dis/mgr/mdns_mgr.h"
#include "dis/mgr/nbns_mgr.h"
#include "dis/mgr/neighbor_mgr.h"
#include "dis/mgr/port_scan_mgr.h"
#include "dis/mgr/sched_arping.h"
#include "dis/mgr/snmp_mgr.h"
#include "dis/mgr/upnp_mgr.h"
#include "dis/mgr/wsd_mgr.h"

namespace {

TNetAddr Ip(const char* text) {
  TNetAddr addr{};
  EXPECT_TRUE(kex_net_parse_ipaddr(text, static_cast<int32_t>(strlen(text)), &addr)) << text;
  return addr;
}

std::string MacText(const uint8_t* mac) {
  char text[18];
  snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

const uint8_t kMacA[6] = {0x02, 0, 0, 0, 0, 0x0a};
const uint8_t kMacB[6] = {0x02, 0, 0, 0, 0, 0x0b};

// Every library event and collect status as one line each, in order.
struct Recorder {
  std::vector<std::string> lines;
  static void OnEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data, void* context) {
    std::string line = DisCoreLibEvent_Name(event);
    if (mac != nullptr) line += " " + MacText(mac);
    if (data != nullptr) line += std::string(" ") + DisDataType_Name(TDisData_Type(data));
    (void)ip;
    static_cast<Recorder*>(context)->lines.push_back(line);
  }
  static void OnStatus(int32_t status, const uint8_t* mac, const TNetAddr*, int32_t kind,
                       const DisPortScanCollectStatus* extra, void* context) {
    std::string line = std::string(DisCollectStatusEvent_Name(status)) + " " + DisDataType_Name(kind);
    line += mac != nullptr ? " " + MacText(mac) : " -";
    if (extra != nullptr) line += " (" + std::to_string(extra->flag) + "," + std::to_string(extra->port) + ")";
    static_cast<Recorder*>(context)->lines.push_back(line);
  }
};

class CoreLibTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kexInitializePeer()); }
  static void TearDownTestSuite() { kexFinalizePeer(); }

  void SetUp() override {
    base = DisBase_New();
    pref = DisPref_New();
    ASSERT_NE(base, nullptr);
    ASSERT_NE(pref, nullptr);
    listener = DisPacketListener_New(base);
    core = DisCoreLib_New(base, pref, listener);
    ASSERT_NE(core, nullptr);
    TDisCoreLib_SetLibEventCallback(core, Recorder::OnEvent, &rec);
    TDisCoreLib_SetCollectStatusEventCallback(core, Recorder::OnStatus, &rec);
  }
  void TearDown() override {
    TDisCoreLib_Delete(core);
    TDisPacketListener_Delete(listener);
    TDisPref_Delete(pref);
    TDisBase_Delete(base);
  }
  // Loopback only: NIC lo, 127.0.0.1/30, TCP connect scans of two ports.
  void SetLoopbackPrefs() {
    TString* nic = String_NewCS("\\Device\\NPF_{lo}");
    TDisPref_SetString(pref, nic);
    TString_Delete(nic);
    const TNetAddr local = Ip("127.0.0.1"), mask = Ip("255.255.255.252");
    TDisPref_SetNetAddr(pref, DIS_PREF_KEY_A_LOCALADDR, &local);
    TDisPref_SetNetAddr(pref, DIS_PREF_KEY_A_NETMASK, &mask);
    TDisPref_SetInt(pref, DIS_PREF_KEY_I_PORTSCAN_MODE, 0);
  }
  void StartOnLoopback() {
    SetLoopbackPrefs();
    ASSERT_EQ(TDisCoreLib_Start(core), KEX_E_OK);
    const int32_t ports[] = {80, 23};
    TIntList* list = IntList_NewArray(ports, 2);
    TDisPortScanMgr_SetPortList(core->portScanMgr, list);
    TIntList_Delete(list);
  }
  // The arping request of the only pending MAC resolution.
  ListNode* PendingRequest() {
    EXPECT_EQ(core->pendTasks.count, 1);
    ListNode* node = TList_First(&core->pendTasks);
    return node != nullptr ? TGenericList_Item<TDisCoreLibPendTask>(node)->request : nullptr;
  }

  TDisBase* base = nullptr;
  TDisPref* pref = nullptr;
  TDisPacketListener* listener = nullptr;
  TDisCoreLib* core = nullptr;
  Recorder rec;
};

TEST_F(CoreLibTest, DataAboutAnUnknownIpWaitsForItsMacThenFindsTheDevice) {
  StartOnLoopback();
  const TNetAddr ip = Ip("127.0.0.2");
  TString* host = String_NewCS("phone");
  TDisDhcpData* dhcp = DisDhcpData_New(kMacA, host, nullptr);
  DisCoreLib_DhcpMgrEventCallback(DIS_DHCP_MGR_EVENT_CREATED, &ip, dhcp, core);
  TDisDhcpData_Delete(dhcp);  // the library holds its own copy while it resolves
  TString_Delete(host);
  ASSERT_TRUE(rec.lines.empty());

  DisCoreLib_ArpingCallback(DIS_ARPING_RESULT_RESOLVED, &ip, kMacA, PendingRequest(), core);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:0a",
                                                 "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0a DIS_DATA_TYPE_DHCP",
                                                 "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_DHCP 02:00:00:00:00:0a"}));
  EXPECT_EQ(core->pendTasks.count, 0);
  // A new device gets its name query and its port scan.
  EXPECT_EQ(core->nbnsMgr->tasks.count, 1);
  EXPECT_EQ(core->portScanMgr->tasks.count, 1);
}

// Results that wait for a MAC are told as soon as the address is listed, in the
// order they came, whichever lists it (the sweep or the arping of a later one):
// told after a newer result, an older record would replace it.
TEST_F(CoreLibTest, WaitingResultsAreToldInTheirOrderOnceTheAddressIsListed) {
  StartOnLoopback();
  const TNetAddr ip = Ip("127.0.0.2");
  for (const bool bySweep : {true, false}) {
    SCOPED_TRACE(bySweep ? "listed by the sweep" : "listed by the second arping");
    rec.lines.clear();
    TDisHttpData* http = DisHttpData_New(&ip);
    DisCoreLib_HttpMgrEventCallback(DIS_HTTP_MGR_EVENT_CREATED, &ip, http, core);
    TDisHttpData_Delete(http);
    TString* host = String_NewCS("phone");
    TDisDhcpData* dhcp = DisDhcpData_New(kMacA, host, nullptr);
    DisCoreLib_DhcpMgrEventCallback(DIS_DHCP_MGR_EVENT_CREATED, &ip, dhcp, core);
    TDisDhcpData_Delete(dhcp);
    TString_Delete(host);
    ASSERT_EQ(core->pendTasks.count, 2);

    if (bySweep) {
      DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ip, kMacA, core);
    } else {
      ListNode* second = TList_Next(&core->pendTasks, TList_First(&core->pendTasks));
      DisCoreLib_ArpingCallback(DIS_ARPING_RESULT_RESOLVED, &ip, kMacA,
                                TGenericList_Item<TDisCoreLibPendTask>(second)->request, core);
    }
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:0a",
                                                   "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0a DIS_DATA_TYPE_HTTP",
                                                   "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_HTTP 02:00:00:00:00:0a",
                                                   "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0a DIS_DATA_TYPE_DHCP",
                                                   "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_DHCP 02:00:00:00:00:0a"}));
    EXPECT_EQ(core->pendTasks.count, 0);
    DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_DELETED, &ip, kMacA, core);
  }
}

TEST_F(CoreLibTest, AnUnansweredArpingEndsTheResultAsFailed) {
  StartOnLoopback();
  const TNetAddr ip = Ip("127.0.0.2");
  TDisHttpData* http = DisHttpData_New(&ip);
  DisCoreLib_HttpMgrEventCallback(DIS_HTTP_MGR_EVENT_CREATED, &ip, http, core);
  TDisHttpData_Delete(http);
  DisCoreLib_ArpingCallback(DIS_ARPING_RESULT_FAILED, &ip, nullptr, PendingRequest(), core);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_COLLECT_STATUS_EVENT_FAILED DIS_DATA_TYPE_HTTP -"}));
  EXPECT_EQ(TDisDeviceTable_Length(&core->deviceTable), 0);
}

TEST_F(CoreLibTest, AKnownIpWithANewMacIsLostThenFoundAndStartsOver) {
  StartOnLoopback();
  const TNetAddr ip = Ip("127.0.0.2");
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ip, kMacA, core);
  TDisHttpData* http = DisHttpData_New(&ip);
  DisCoreLib_HttpMgrEventCallback(DIS_HTTP_MGR_EVENT_CREATED, &ip, http, core);
  TDisHttpData_Delete(http);
  // Results the managers cached about the address.
  TDisNetAddrMap* caches[] = {&core->httpMgr->cache, &core->mdnsMgr->cache};
  for (TDisNetAddrMap* cache : caches) ASSERT_NE(TDisNetAddrMap_Insert(cache, &ip), nullptr);
  rec.lines.clear();

  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ip, kMacB, core);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_LOST 02:00:00:00:00:0a",
                                                 "DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:0b"}));
  for (TDisNetAddrMap* cache : caches) EXPECT_EQ(TDisNetAddrMap_Lookup(cache, &ip), nullptr);
  uint8_t mac[6];
  ASSERT_EQ(TDisDeviceTable_Lookup(&core->deviceTable, &ip, mac), KEX_E_OK);
  EXPECT_EQ(MacText(mac), "02:00:00:00:00:0b");
  // The old probes were revoked and new ones started: still one of each.
  EXPECT_EQ(core->nbnsMgr->tasks.count, 1);
  EXPECT_EQ(core->portScanMgr->tasks.count, 1);

  // The same pair again changes nothing; a deletion is LOST with the MAC given.
  rec.lines.clear();
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ip, kMacB, core);
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_DELETED, &ip, kMacB, core);
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_DELETED, &ip, kMacB, core);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_LOST 02:00:00:00:00:0b"}));
  EXPECT_EQ(core->portScanMgr->tasks.count, 0);
}

// One device per MAC over both families: IPv6 addresses of a MAC listed under
// IPv4 are facts of that device; a MAC that stays without one becomes a device
// of its own under its routable address (no NetBIOS query, a connect scan), and
// is folded into its IPv4 device when that is listed later.
TEST_F(CoreLibTest, IpSixNeighboursAreOneDevicePerMac) {
  StartOnLoopback();
  const TNetAddr ipA = Ip("127.0.0.2"), ipB = Ip("127.0.0.3"), routableB = Ip("2001:db8::b");
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ipA, kMacA, core);
  const int32_t nbnsQueries = core->nbnsMgr->tasks.count;
  rec.lines.clear();
  auto neighbor = [](const uint8_t* mac, std::initializer_list<const char*> addrs) {
    TDisIpv6Data* data = DisIpv6Data_New(mac);
    for (const char* text : addrs) {
      const TNetAddr addr = Ip(text);
      TDisIpv6Data_AddAddr(data, &addr);
    }
    return data;
  };
  TDisIpv6Data* a = neighbor(kMacA, {"fe80::a", "2001:db8::a"});
  TDisIpv6Data* b = neighbor(kMacB, {"fe80::b", "2001:db8::b"});
  ASSERT_EQ(TDisNeighborMgr_StoreData(core->neighborMgr, a), KEX_E_OK);
  ASSERT_EQ(TDisNeighborMgr_StoreData(core->neighborMgr, b), KEX_E_OK);  // waits: its IPv4 may still turn up
  EXPECT_EQ(rec.lines, (std::vector<std::string>{
                           "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0a DIS_DATA_TYPE_IPV6",
                           "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_IPV6 02:00:00:00:00:0a"}));
  rec.lines.clear();
  DisCoreLib_NeighborMgrEventCallback(DIS_NEIGHBOR_MGR_EVENT_UNPLACED, kMacB,
                                      TDisNeighborMgr_Query(core->neighborMgr, kMacB), DIS_NEIGHBOR_MGR_SETTLE_MS, core);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{
                           "DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:0b",
                           "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0b DIS_DATA_TYPE_IPV6",
                           "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_IPV6 02:00:00:00:00:0b"}));
  uint8_t mac[6];
  ASSERT_EQ(TDisDeviceTable_Lookup(&core->deviceTable, &routableB, mac), KEX_E_OK);
  EXPECT_EQ(MacText(mac), "02:00:00:00:00:0b");
  EXPECT_EQ(core->nbnsMgr->tasks.count, nbnsQueries);  // no NetBIOS query over IPv6
  EXPECT_EQ(core->portScanMgr->tasks.count, 2);

  // Its IPv4 address turns up: one device again, under IPv4.
  rec.lines.clear();
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ipB, kMacB, core);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{
                           "DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:0b",
                           "DIS_CORELIB_EVENT_DEVICE_LOST 02:00:00:00:00:0b",
                           "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0b DIS_DATA_TYPE_IPV6",
                           "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_IPV6 02:00:00:00:00:0b"}));
  EXPECT_EQ(TDisDeviceTable_Lookup(&core->deviceTable, &routableB, nullptr), KEX_E_NOTFOUND);
  EXPECT_EQ(TDisDeviceTable_Length(&core->deviceTable), 2);
  // A late result about the folded address has nobody to go to (no ARP for IPv6).
  rec.lines.clear();
  TDisHttpData* late = DisHttpData_New(&routableB);
  DisCoreLib_HttpMgrEventCallback(DIS_HTTP_MGR_EVENT_CREATED, &routableB, late, core);
  TDisHttpData_Delete(late);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_COLLECT_STATUS_EVENT_FAILED DIS_DATA_TYPE_HTTP -"}));
  EXPECT_EQ(core->pendTasks.count, 0);
  TDisIpv6Data_Delete(a);
  TDisIpv6Data_Delete(b);
}

// A device with IPv6 alone, in a recording core library (nothing is sent) on a
// stepped clock: listed once its MAC has settled, with the mDNS and
// WS-Discovery facts its link-local sender announced before; LOST when silent
// past the audit TTL and the re-check; FOUND again when heard. Facts from
// another of its addresses (a frame MAC of nobody listed) reach it by that
// address, and all of them reach its IPv4 device once that turns up.
TEST_F(CoreLibTest, ADeviceWithIpv6AloneIsLostWhenSilentFoundWhenBackAndGetsItsSendersFacts) {
  FakeClock clock(500000);
  auto ticks = [&](uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += DIS_NEIGHBOR_MGR_TICK_MS) {
      clock.Advance(DIS_NEIGHBOR_MGR_TICK_MS);
      TDisTimer_Progress(base->timer);
    }
  };
  ASSERT_EQ(TDisCoreLib_SetProbing(core, false), KEX_E_OK);
  const uint32_t ttl = 10000;
  TDisPref_SetInt(pref, DIS_PREF_KEY_I_DEVICE_AUDIT_TTL, static_cast<int32_t>(ttl));
  StartOnLoopback();
  const TNetAddr linkLocal = Ip("fe80::b"), other = Ip("2001:db8::bb"), ipB = Ip("127.0.0.3");
  const uint8_t proxy[6] = {0x02, 0, 0, 0, 0, 0x0e};
  auto mdns = [](const TNetAddr& from, const uint8_t* mac, const char* type) {
    TDisMdnsData* data = DisMdnsData_New(&from);
    TDisMdnsData_SetMacAddr(data, mac);
    TDisMdnsData_AddServiceType(data, type, static_cast<int32_t>(strlen(type)));
    return data;
  };
  TDisMdnsData* heard = mdns(linkLocal, kMacB, "_nest._tcp");
  TDisWsdData* hello = DisWsdData_New(&linkLocal);
  TDisWsdData_SetMacAddr(hello, kMacB);
  TDisWsdData_SetEndpoint(hello, "urn:uuid:b", "wsdp:Device", "");
  ASSERT_EQ(TDisMdnsMgr_StoreData(core->mdnsMgr, heard), KEX_E_OK);
  ASSERT_EQ(TDisWsdMgr_StoreData(core->wsdMgr, hello), KEX_E_OK);
  EXPECT_TRUE(rec.lines.empty());  // nobody to tell yet: the facts wait

  TDisIpv6Data* b = DisIpv6Data_New(kMacB);
  for (const char* text : {"fe80::b", "2001:db8::b", "2001:db8::bb"}) {
    const TNetAddr addr = Ip(text);
    TDisIpv6Data_AddAddr(b, &addr);
  }
  const std::vector<std::string> listed = {
      "DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:0b",
      "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0b DIS_DATA_TYPE_IPV6",
      "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_IPV6 02:00:00:00:00:0b",
      "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0b DIS_DATA_TYPE_MDNS",
      "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_MDNS 02:00:00:00:00:0b",
      "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0b DIS_DATA_TYPE_WSD",
      "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_WSD 02:00:00:00:00:0b"};
  ASSERT_EQ(TDisNeighborMgr_StoreData(core->neighborMgr, b), KEX_E_OK);
  ticks(DIS_NEIGHBOR_MGR_SETTLE_MS + DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_EQ(rec.lines, listed);
  const TNetAddr primary = Ip("2001:db8::b");
  EXPECT_EQ(TDisDeviceTable_Lookup(&core->deviceTable, &primary, nullptr), KEX_E_OK);

  rec.lines.clear();
  ticks(ttl - DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_TRUE(rec.lines.empty());
  ticks(DIS_NEIGHBOR_MGR_RECHECK_MS + 2 * DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_LOST 02:00:00:00:00:0b"}));
  EXPECT_EQ(TDisDeviceTable_Length(&core->deviceTable), 0);
  ticks(3 * ttl);
  EXPECT_EQ(rec.lines.size(), 1u);

  rec.lines.clear();
  ASSERT_EQ(TDisNeighborMgr_StoreData(core->neighborMgr, b), KEX_E_OK);  // heard again
  ticks(DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_EQ(rec.lines, listed);

  // From its other address, in a frame of a MAC nobody lists: found by the address.
  rec.lines.clear();
  TDisMdnsData* proxied = mdns(other, proxy, "_http._tcp");
  ASSERT_EQ(TDisMdnsMgr_StoreData(core->mdnsMgr, proxied), KEX_E_OK);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{
                           "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0b DIS_DATA_TYPE_MDNS",
                           "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_MDNS 02:00:00:00:00:0b"}));
  TDisNetAddrMapEntry* merged = TDisNetAddrMap_Lookup(&core->mdnsMgr->cache, &primary);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(static_cast<const TDisMdnsData*>(merged->data)->serviceTypes.count, 2);

  // Its IPv4 address turns up: one device under IPv4, with every fact.
  rec.lines.clear();
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ipB, kMacB, core);
  EXPECT_EQ(rec.lines.front(), "DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:0b");
  EXPECT_EQ(std::count(rec.lines.begin(), rec.lines.end(), "DIS_CORELIB_EVENT_DEVICE_LOST 02:00:00:00:00:0b"), 1);
  merged = TDisNetAddrMap_Lookup(&core->mdnsMgr->cache, &ipB);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(static_cast<const TDisMdnsData*>(merged->data)->serviceTypes.count, 2);
  EXPECT_NE(TDisNetAddrMap_Lookup(&core->wsdMgr->cache, &ipB), nullptr);
  EXPECT_EQ(TDisDeviceTable_Length(&core->deviceTable), 1);
  // Placed on its IPv4 device, its silence is no longer the neighbours' to judge.
  rec.lines.clear();
  ticks(ttl + DIS_NEIGHBOR_MGR_RECHECK_MS + 2 * DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_TRUE(std::none_of(rec.lines.begin(), rec.lines.end(),
                           [](const std::string& l) { return l.find("DEVICE_LOST") != std::string::npos; }));
  TDisMdnsData_Delete(proxied);
  TDisMdnsData_Delete(heard);
  TDisWsdData_Delete(hello);
  TDisIpv6Data_Delete(b);
  TDisCoreLib_Stop(core);
}

// A flood of forged ARP claims one address with MAC after MAC: the first change
// of owner is told, later claims are only counted, so the address is at most two
// devices (one lost) and not one per claimant.
TEST_F(CoreLibTest, AnAddressClaimedAgainAndAgainKeepsTheOwnerAlreadyListed) {
  StartOnLoopback();
  const TNetAddr ip = Ip("127.0.0.3");
  uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0};
  for (uint8_t owner = 1; owner <= 6; ++owner) {
    mac[5] = owner;
    DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ip, mac, core);
  }
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:01",
                                                 "DIS_CORELIB_EVENT_DEVICE_LOST 02:00:00:00:00:01",
                                                 "DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:02"}));
  uint8_t listed[6];
  ASSERT_EQ(TDisDeviceTable_Lookup(&core->deviceTable, &ip, listed), KEX_E_OK);
  EXPECT_EQ(MacText(listed), "02:00:00:00:00:02");
  EXPECT_EQ(core->portScanMgr->tasks.count, 1);
  // Losing it later tells the MAC that was listed.
  rec.lines.clear();
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_DELETED, &ip, listed, core);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_LOST 02:00:00:00:00:02"}));
}

TEST_F(CoreLibTest, PortResultsStartFollowUpsOrEndThemAsFailed) {
  StartOnLoopback();
  const TNetAddr ip = Ip("127.0.0.2");
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ip, kMacA, core);
  rec.lines.clear();
  const TDisPortState closed80{80, DIS_PORT_STATE_CLOSED}, open23{23, DIS_PORT_STATE_OPEN}, open443{443, 0};
  DisCoreLib_PortScanMgrEventCallback(DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, &ip, &closed80, nullptr, core);
  DisCoreLib_PortScanMgrEventCallback(DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, &ip, &open23, nullptr, core);
  DisCoreLib_PortScanMgrEventCallback(DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, &ip, &open443, nullptr, core);
  TDisPortScanData* scan = DisPortScanData_New(&ip);
  DisCoreLib_PortScanMgrEventCallback(DIS_PORTSCAN_MGR_EVENT_DONE, &ip, nullptr, scan, core);
  TDisPortScanData_Delete(scan);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{
                           "DIS_COLLECT_STATUS_EVENT_FAILED DIS_DATA_TYPE_HTTP -",
                           "DIS_COLLECT_STATUS_EVENT_FAILED DIS_DATA_TYPE_PORTSCAN 02:00:00:00:00:0a (1,80)",
                           "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_PORTSCAN 02:00:00:00:00:0a (1,23)",
                           "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_PORTSCAN 02:00:00:00:00:0a (1,443)",
                           "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED 02:00:00:00:00:0a DIS_DATA_TYPE_PORTSCAN",
                           "DIS_COLLECT_STATUS_EVENT_DONE DIS_DATA_TYPE_PORTSCAN 02:00:00:00:00:0a (0,0)"}));
  EXPECT_EQ(core->httpMgr->tasks.count, 0);  // port 80 was closed: no page fetch
}

// The class of each device's scan follows what the library knows of it.
TEST_F(CoreLibTest, ScanClassFollowsTheEvidence) {
  StartOnLoopback();
  auto classOf = [&](const TNetAddr& ip) {
    for (ListNode* n = TList_First(&core->portScanMgr->tasks); n != nullptr; n = TList_Next(&core->portScanMgr->tasks, n)) {
      auto* task = static_cast<TDisPortScanMgrTask*>(n->item);
      if (TNetAddr_IsEqualIP(&task->targetAddr, &ip) == 1) return task->cls;
    }
    return -1;
  };
  // Known only from its own ARP, then answering the sweep.
  const TNetAddr seen = Ip("127.0.0.2");
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &seen, kMacA, core);
  EXPECT_EQ(classOf(seen), DIS_PORTSCAN_CLASS_ORDINARY);
  DisCoreLib_SchedArpingEventCallback(DIS_SCHED_ARPING_EVENT_FOUND, &seen, kMacA, core);
  EXPECT_EQ(classOf(seen), DIS_PORTSCAN_CLASS_PREFERRED);

  // Speaking a protocol of its own moves it up as well.
  const TNetAddr talker = Ip("127.0.0.5");
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &talker, kMacB, core);
  TDisNbnsData* nbns = DisNbnsData_New(&talker, nullptr, nullptr);
  DisCoreLib_NbnsMgrEventCallback(DIS_NBNS_MGR_EVENT_CREATED, &talker, nbns, core);
  TDisNbnsData_Delete(nbns);
  EXPECT_EQ(classOf(talker), DIS_PORTSCAN_CLASS_PREFERRED);

  // An address that keeps changing owner is probed last, once.
  const TNetAddr fought = Ip("127.0.0.3");
  uint8_t mac[6] = {0x02, 1, 0, 0, 0, 0};
  for (uint8_t owner = 1; owner <= 5; ++owner) {
    mac[5] = owner;
    DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &fought, mac, core);
  }
  EXPECT_EQ(classOf(fought), DIS_PORTSCAN_CLASS_SUSPECT);
  EXPECT_EQ(TDisCoreLib_ScanClass(core, &fought, mac), DIS_PORTSCAN_CLASS_SUSPECT);

  // A MAC claiming many addresses: all of them go last.
  const uint8_t greedy[6] = {0x02, 2, 0, 0, 0, 0};
  std::vector<TNetAddr> claimed;
  for (int i = 0; i <= DIS_CORELIB_SUSPECT_MAC_ADDRESSES; ++i) {
    claimed.push_back(Ip(("127.0.1." + std::to_string(i + 1)).c_str()));
    DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &claimed.back(), greedy, core);
  }
  for (const TNetAddr& ip : claimed) EXPECT_EQ(classOf(ip), DIS_PORTSCAN_CLASS_SUSPECT);
  EXPECT_EQ(classOf(seen), DIS_PORTSCAN_CLASS_PREFERRED);
}

// Of two core libraries on the same engines only one probes: the other records.
TEST_F(CoreLibTest, ARecordingCoreLibraryProbesNothing) {
  ASSERT_EQ(TDisCoreLib_SetProbing(core, false), KEX_E_OK);
  StartOnLoopback();
  EXPECT_EQ(core->upnpMgr->listenHandle, nullptr);  // hears no announcement, fetches no description
  const TNetAddr ip = Ip("127.0.0.2");
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ip, kMacA, core);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_FOUND 02:00:00:00:00:0a"}));
  EXPECT_EQ(core->nbnsMgr->tasks.count, 0);
  EXPECT_EQ(core->portScanMgr->tasks.count, 0);
  const TDisPortState open80{80, DIS_PORT_STATE_OPEN};
  DisCoreLib_PortScanMgrEventCallback(DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED, &ip, &open80, nullptr, core);
  EXPECT_EQ(core->httpMgr->tasks.count, 0);
  // The probe rate of the shared budget comes from the preferences.
  EXPECT_EQ(base->probeBudget.rate, DIS_PREF_DEFAULT_PROBE_RATE);
  TDisPref_SetInt(pref, DIS_PREF_KEY_I_PROBE_RATE, 50);
  EXPECT_EQ(base->probeBudget.rate, 50);
}

TEST_F(CoreLibTest, StopCancelsTheRunningSearchesInOrderAndEmptiesEverything) {
  StartOnLoopback();
  ASSERT_EQ(TDisCoreLib_StartSearchDevice(core), KEX_E_OK);
  ASSERT_EQ(TDisCoreLib_StartSearchSnmpDevice(core), KEX_E_OK);
  ASSERT_EQ(TDisCoreLib_StartAuditDevice(core), KEX_E_OK);
  EXPECT_EQ(TDisCoreLib_StartSearchDevice(core), KEX_E_ILLSTAT);
  const TNetAddr ip = Ip("127.0.0.2");
  DisCoreLib_ArpMgrEventCallback(DIS_ARP_MGR_EVENT_CREATED, &ip, kMacA, core);
  rec.lines.clear();

  ASSERT_EQ(TDisCoreLib_Stop(core), KEX_E_OK);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_SEARCH_CANCELED",
                                                 "DIS_CORELIB_EVENT_SNMP_SEARCH_CANCELED",
                                                 "DIS_CORELIB_EVENT_DEVICE_AUDIT_CANCELED"}));
  EXPECT_EQ(TDisDeviceTable_Length(&core->deviceTable), 0);
  EXPECT_EQ(core->portScanMgr->tasks.count, 0);
  EXPECT_EQ(core->nbnsMgr->tasks.count, 0);
  EXPECT_EQ(listener->entries.count, 0);

  // Stopped: every search operation is refused; a second start works again.
  EXPECT_EQ(TDisCoreLib_Stop(core), KEX_E_ILLSTAT);
  EXPECT_EQ(TDisCoreLib_StartSearchDevice(core), KEX_E_ILLSTAT);
  EXPECT_EQ(TDisCoreLib_StartSearchSnmpDevice(core), KEX_E_ILLSTAT);
  EXPECT_EQ(TDisCoreLib_StartSearchUpnpDevice(core), KEX_E_ILLSTAT);
  EXPECT_EQ(TDisCoreLib_StartAuditDevice(core), KEX_E_ILLSTAT);
  ASSERT_EQ(TDisCoreLib_Start(core), KEX_E_OK);
  EXPECT_EQ(TDisCoreLib_Start(core), KEX_E_ILLSTAT);
}

TEST_F(CoreLibTest, AStartWithoutItsPreferencesLeavesNothingStarted) {
  LogCapture log;
  EXPECT_EQ(TDisCoreLib_Start(core), KEX_E_GENERIC);
  EXPECT_EQ(TDisCoreLib_GetState(core), DIS_CORELIB_STAT_STOP);
  const TNetAddr local = Ip("127.0.0.1");
  TString* nic = String_NewCS("\\Device\\NPF_{lo}");
  TDisPref_SetString(pref, nic);
  TString_Delete(nic);
  TDisPref_SetNetAddr(pref, DIS_PREF_KEY_A_LOCALADDR, &local);
  EXPECT_EQ(TDisCoreLib_Start(core), KEX_E_GENERIC);  // no netmask
  EXPECT_EQ(listener->entries.count, 0);
  EXPECT_EQ(pref->listeners.count, 0);
  EXPECT_TRUE(log.Has("ERROR", "TDisCoreLib_Start", "TDisPref_GetString; NIC ID must be set."));
  EXPECT_TRUE(log.Has("ERROR", "TDisCoreLib_Start", "TDisPref_GetNetAddr; netmask address must be set."));
}

TEST_F(CoreLibTest, PreferenceChangesReachTheManagers) {
  StartOnLoopback();
  TDisPref_SetInt(pref, DIS_PREF_KEY_I_DEVICE_AUDIT_TTL, 4000);
  TDisPref_SetInt(pref, DIS_PREF_KEY_I_DEVICE_AUDIT_TIMER_PERIOD, 3000);
  EXPECT_EQ(core->arpMgr->auditTTL, 4000);
  EXPECT_EQ(core->arpMgr->auditPeriod, 3000);
}

// Each order column of the step table names every place once, so that no step
// is stopped or cleared twice or never.
TEST(CoreLibStepsTest, EveryOrderColumnHoldsEachPlaceOnce) {
  std::vector<int32_t> stops, clears;
  int32_t cached = 0;
  for (int32_t i = 0; i < kDisCoreLibStepCount; ++i) {
    const TDisCoreLibStep& step = kDisCoreLibSteps[i];
    SCOPED_TRACE(step.name);
    EXPECT_NE(step.start, nullptr);
    EXPECT_NE(step.stop, nullptr);
    EXPECT_EQ(step.clear != nullptr, step.clearOrder != 0);
    stops.push_back(step.stopOrder);
    if (step.clear != nullptr) {
      clears.push_back(step.clearOrder);
      ++cached;
    }
  }
  std::sort(stops.begin(), stops.end());
  std::sort(clears.begin(), clears.end());
  for (int32_t place = 1; place <= kDisCoreLibStepCount; ++place) EXPECT_EQ(stops[place - 1], place);
  for (int32_t place = 1; place <= cached; ++place) EXPECT_EQ(clears[place - 1], place);
}

// A start that fails at a step stops only the steps before it: here the first
// four (ARP, DHCP, SMB, UPnP, the listeners) while the sweep keeps running.
TEST_F(CoreLibTest, StoppingTheStartedStepsLeavesTheOthersRunning) {
  StartOnLoopback();
  ASSERT_EQ(TDisCoreLib_StartSearchDevice(core), KEX_E_OK);
  ASSERT_EQ(TDisCoreLib_StartAuditDevice(core), KEX_E_OK);
  rec.lines.clear();
  DisCoreLib_StopSteps(core, 4);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_AUDIT_CANCELED"}));
  // The four listeners are gone; later steps' (the discovery datagrams') stay.
  for (ListNode* n = TList_First(&listener->entries); n != nullptr; n = TList_Next(&listener->entries, n)) {
    EXPECT_EQ(TGenericList_Item<TDisPacketListenerEntry>(n)->typeMask &
                  (DIS_PACKET_LISTENER_TYPE_ARP | DIS_PACKET_LISTENER_TYPE_DHCP | DIS_PACKET_LISTENER_TYPE_SSDP |
                   DIS_PACKET_LISTENER_TYPE_SMB),
              0u);
  }
  EXPECT_EQ(TDisSchedArping_GetState(core->sweep), DIS_SCHED_ARPING_STAT_ACTIVE);
  rec.lines.clear();
  DisCoreLib_StopSteps(core, kDisCoreLibStepCount);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"DIS_CORELIB_EVENT_DEVICE_SEARCH_CANCELED"}));
}

// The caches are cleared after every stop, in their own order.
TEST_F(CoreLibTest, StopClearsTheCachesInTheirOrder) {
  StartOnLoopback();
  LogCapture log;
  ASSERT_EQ(TDisCoreLib_Stop(core), KEX_E_OK);
  std::vector<std::string> cleared;
  const std::string tail = "); clear all entries.";
  for (const std::string& line : log.Lines()) {
    if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) continue;
    const size_t from = line.find(" INFO ") + 6;
    cleared.push_back(line.substr(from, line.find(":(") - from));
  }
  EXPECT_EQ(cleared, (std::vector<std::string>{"TDisWsdMgr_ClearAllCache", "TDisMdnsMgr_ClearAllCache",
                                               "TDisPortScanMgr_ClearAllCache", "TDisSnmpMgr_ClearAllCache",
                                               "TDisHttpMgr_ClearAllCache", "TDisNbnsMgr_ClearAllCache",
                                               "TDisUpnpMgr_ClearAllCache", "TDisDhcpMgr_ClearAllCache",
                                               "TDisSmbMgr_ClearAllCache", "TDisArpMgr_ClearArpTable"}));
}

// The facade: state rules and the undo of a failed start.
TEST(DisLibTest, StartStopRulesAndAFailedStartStopsWhatStarted) {
  ASSERT_TRUE(kexInitializePeer());
  TDisLib lib;
  ASSERT_TRUE(TDisLib_Initialize(&lib));
  TDisPsvService* service = nullptr;
  ASSERT_EQ(TDisLib_GetService(&lib, &service), KEX_E_OK);
  EXPECT_EQ(service, lib.psvService);
  // Only the passive service's core library probes devices.
  EXPECT_TRUE(lib.psvService->coreLib->probing);
  EXPECT_FALSE(lib.actService->coreLib->probing);
  EXPECT_EQ(TDisLib_Stop(&lib), KEX_E_ILLSTAT);
  EXPECT_EQ(TDisLib_Start(&lib), KEX_E_GENERIC);  // preferences do not validate

  // A NIC that cannot be captured on: the core service fails, nothing else starts.
  TString* nic = String_NewCS("\\Device\\NPF_{nosuch0}");
  TDisPref_SetString(lib.pref, nic);
  TString_Delete(nic);
  const TNetAddr local = Ip("127.0.0.1"), mask = Ip("255.255.255.252");
  TDisPref_SetNetAddr(lib.pref, DIS_PREF_KEY_A_LOCALADDR, &local);
  TDisPref_SetNetAddr(lib.pref, DIS_PREF_KEY_A_NETMASK, &mask);
  EXPECT_EQ(TDisLib_Start(&lib), KEX_E_GENERIC);
  for (TDisService* s : lib.services) EXPECT_EQ(s->state, DIS_SERVICE_STAT_INACTIVE);
  EXPECT_EQ(lib.state, DIS_LIB_STAT_STOP);
  TDisLib_Finalize(&lib);
  kexFinalizePeer();
}

}  // namespace
