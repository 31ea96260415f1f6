// The ARP manager fed with real parsed ARP frames through the packet listener:
// ignored senders, CREATED per new pair, the audit pass on a stepped clock and
// the probe outcomes (alive, silent, another MAC, engine failure), the audit's
// state rules, and the table's bounds under a flood.
#include "dis/mgr/arp_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "mgr_test_util.h"

namespace {

using mgrtest::Ip;
using mgrtest::IpText;
using mgrtest::MacText;
using namespace packet_frames;

const uint8_t kLocal[4] = {192, 168, 77, 10};
const uint8_t kNasIp[4] = {192, 168, 77, 20};
const uint8_t kNasIp2[4] = {192, 168, 77, 120};
const uint8_t kZero[4] = {0, 0, 0, 0};
const uint8_t kOffSubnet[4] = {10, 77, 1, 10};
const uint8_t kOtherMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};

void OnArpEvent(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context) {
  std::string name = DisArpMgrEvent_Name(event);
  static_cast<std::vector<std::string>*>(context)->push_back(name.substr(18) + " " + IpText(ip) + " " +
                                                              MacText(mac));
}

class ArpMgrTest : public mgrtest::MgrFixture {
 protected:
  void SetUp() override {
    MgrFixture::SetUp();
    mgr = DisArpMgr_New(base, listener);
    ASSERT_NE(mgr, nullptr);
    TDisArpMgr_SetEventCallback(mgr, OnArpEvent, &events);
    ASSERT_EQ(TDisArpMgr_SetNicID(mgr, nicId), KEX_E_OK);
    TNetAddr local = Ip("192.168.77.10"), mask = Ip("255.255.255.0");
    ASSERT_EQ(TDisArpMgr_SetNetAddrInfo(mgr, &local, &mask), KEX_E_OK);
    ASSERT_EQ(TDisArpMgr_StartListenPacket(mgr), KEX_E_OK);
  }
  void TearDown() override {
    TDisArpMgr_Delete(mgr);
    EXPECT_EQ(EngineTasks(), 0) << "no probe left behind";
    EXPECT_EQ(Timers(), 0) << "no timer left behind";
    MgrFixture::TearDown();
  }
  // Reports the outcome of the only outstanding probe.
  void CompleteProbe(int32_t kind, const uint8_t* mac) {
    ASSERT_EQ(mgr->auditTasks.count, 1);
    ListNode* node = TList_First(&mgr->auditTasks);
    Report(TGenericList_Item<TDisArpAuditTask>(node)->msgHandle, kind, mac, DisArpAuditTask_ArpCallback, node);
  }
  int32_t Records(const uint8_t* mac) {
    const TGenericList* records = nullptr;
    return TDisArpMgr_QueryAddr(mgr, mac, &records) == KEX_E_OK ? records->count : 0;
  }

  TDisArpMgr* mgr = nullptr;
  std::vector<std::string> events;
};

TEST_F(ArpMgrTest, ZeroAddressAndOffSubnetSendersChangeNothing) {
  Feed(Arp(1, kNasMac, kZero, kNasIp));
  Feed(Arp(2, kNasMac, kOffSubnet, kLocal));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(TDisArpTable_Count(&mgr->table), 0);
}

TEST_F(ArpMgrTest, OnePairOnceTwoAddressesTwice) {
  Feed(Arp(1, kNasMac, kNasIp, kLocal));
  const TGenericList* records = nullptr;
  ASSERT_EQ(TDisArpMgr_QueryAddr(mgr, kNasMac, &records), KEX_E_OK);
  const uint32_t first = TGenericList_Item<TDisArpRecord>(TList_First(records))->lastSeen;
  clock.Advance(5000);
  Feed(Arp(2, kNasMac, kNasIp, kLocal));
  EXPECT_EQ(TGenericList_Item<TDisArpRecord>(TList_First(records))->lastSeen, first + 5000)
      << "a second sighting refreshes the time";
  Feed(Arp(1, kNasMac, kNasIp2, kLocal));
  EXPECT_EQ(events, (std::vector<std::string>{"CREATED 192.168.77.20 02:00:00:00:00:11",
                                              "CREATED 192.168.77.120 02:00:00:00:00:11"}));
  EXPECT_EQ(Records(kNasMac), 2);
  EXPECT_EQ(TDisArpMgr_QueryAddr(mgr, kPhoneMac, &records), KEX_E_NOTFOUND);
}

TEST_F(ArpMgrTest, AuditOutcomes) {
  struct Case {
    const char* name;
    int32_t kind;
    const uint8_t* replyMac;
    std::vector<std::string> events;
    int32_t recordsAfter;
  };
  const Case cases[] = {
      {"alive", DIS_ARP_RESULT_REPLY, kNasMac, {}, 1},
      {"silent", DIS_ARP_RESULT_TIMEDOUT, nullptr, {"DELETED 192.168.77.20 02:00:00:00:00:11"}, 0},
      {"other MAC", DIS_ARP_RESULT_REPLY, kOtherMac, {"DELETED 192.168.77.20 02:00:00:00:00:11"}, 0},
      {"engine failure", DIS_ARP_RESULT_FAILED, nullptr, {}, 1},
  };
  ASSERT_EQ(TDisArpMgr_EnableAudit(mgr), KEX_E_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDisArpMgr_ClearArpTable(mgr);
    Feed(Arp(2, kNasMac, kNasIp, kLocal));
    events.clear();
    // The pass comes one period after the timer was armed; the pair is silent
    // for at least the TTL by then.
    Advance(DIS_ARP_MGR_AUDIT_PERIOD);
    ASSERT_EQ(mgr->auditTasks.count, 1);
    EXPECT_EQ(mgr->auditTimer, nullptr) << "no timer while probes run";
    ListNode* probe = TList_First(&mgr->auditTasks);
    EXPECT_EQ(IpText(&TGenericList_Item<TDisArpAuditTask>(probe)->targetIp), "192.168.77.20");
    const uint32_t probedAt = clock.Now();
    clock.Advance(300);
    CompleteProbe(c.kind, c.replyMac);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(Records(kNasMac), c.recordsAfter);
    if (c.recordsAfter == 1 && c.kind == DIS_ARP_RESULT_REPLY) {
      const TGenericList* records = nullptr;
      TDisArpMgr_QueryAddr(mgr, kNasMac, &records);
      EXPECT_EQ(TGenericList_Item<TDisArpRecord>(TList_First(records))->lastSeen, probedAt + 300);
    }
    EXPECT_EQ(mgr->auditTasks.count, 0);
    EXPECT_NE(mgr->auditTimer, nullptr) << "the next pass is armed after the last probe";
    EXPECT_EQ(EngineTasks(), 0);
  }
}

TEST_F(ArpMgrTest, OnlySilentPairsAreProbedAndAnsweringDevicesStayForever) {
  LogCapture log;
  TDisArpMgr_SetAuditTTL(mgr, 60000);
  TDisArpMgr_SetAuditPeriod(mgr, 60000);
  Feed(Arp(2, kNasMac, kNasIp, kLocal));
  ASSERT_EQ(TDisArpMgr_EnableAudit(mgr), KEX_E_OK);
  Advance(30000);
  Feed(Arp(2, kPhoneMac, kNasIp2, kLocal));  // seen 30 s before the pass
  Advance(30000);
  ASSERT_EQ(mgr->auditTasks.count, 1) << "only the pair silent for the TTL";
  for (int pass = 0; pass < 3; ++pass) {
    CompleteProbe(DIS_ARP_RESULT_REPLY, kNasMac);
    Advance(60000);
    // The phone has been silent since the first pass, so both are probed now.
    ASSERT_EQ(mgr->auditTasks.count, 2);
    ListNode* second = TList_Next(&mgr->auditTasks, TList_First(&mgr->auditTasks));
    Report(TGenericList_Item<TDisArpAuditTask>(second)->msgHandle, DIS_ARP_RESULT_REPLY, kPhoneMac,
           DisArpAuditTask_ArpCallback, second);
  }
  EXPECT_TRUE(events.size() == 2 && events[0].rfind("CREATED", 0) == 0) << "nothing deleted";
  EXPECT_EQ(Records(kNasMac), 1);
  EXPECT_EQ(Records(kPhoneMac), 1);
  EXPECT_TRUE(log.Has("INFO", "TDisArpMgr_SetAuditTTL", "Audit TTL not changed; [60000]"));
}

TEST_F(ArpMgrTest, FreshTableRearmsTheTimerAtOnce) {
  LogCapture log;
  ASSERT_EQ(TDisArpMgr_EnableAudit(mgr), KEX_E_OK);
  Advance(DIS_ARP_MGR_AUDIT_PERIOD);
  EXPECT_EQ(mgr->auditTasks.count, 0);
  EXPECT_NE(mgr->auditTimer, nullptr);
  EXPECT_TRUE(log.Has("INFO", "DisArpMgr_AuditTimerCallback", "Audit tasks not started. Start the audit timer."));
}

TEST_F(ArpMgrTest, AuditStateRules) {
  LogCapture log;
  EXPECT_EQ(TDisArpMgr_DisableAudit(mgr), KEX_E_ILLSTAT);
  ASSERT_EQ(TDisArpMgr_EnableAudit(mgr), KEX_E_OK);
  EXPECT_EQ(TDisArpMgr_EnableAudit(mgr), KEX_E_ILLSTAT);
  EXPECT_TRUE(TDisArpMgr_GetAuditEnabled(mgr));
  // A new period moves the pending timer.
  ASSERT_EQ(TDisArpMgr_SetAuditPeriod(mgr, 1000), KEX_E_OK);
  Feed(Arp(2, kNasMac, kNasIp, kLocal));
  TDisArpMgr_SetAuditTTL(mgr, 0);
  Advance(1000);
  ASSERT_EQ(mgr->auditTasks.count, 1);

  // Disabled while a pass runs: the probe finishes, no further pass follows.
  ASSERT_EQ(TDisArpMgr_DisableAudit(mgr), KEX_E_OK);
  EXPECT_FALSE(TDisArpMgr_GetAuditEnabled(mgr));
  CompleteProbe(DIS_ARP_RESULT_REPLY, kNasMac);
  EXPECT_EQ(mgr->auditTimer, nullptr);
  Advance(5000);
  EXPECT_EQ(mgr->auditTasks.count, 0);

  // Enabled again; a table cleared during a pass does not leave the audit idle.
  ASSERT_EQ(TDisArpMgr_EnableAudit(mgr), KEX_E_OK);
  Advance(1000);
  ASSERT_EQ(mgr->auditTasks.count, 1);
  TDisArpMgr_ClearArpTable(mgr);
  EXPECT_EQ(EngineTasks(), 0);
  EXPECT_NE(mgr->auditTimer, nullptr);
  EXPECT_TRUE(events.size() == 1) << "clearing sends no event";

  // Disabled with the timer pending.
  ASSERT_EQ(TDisArpMgr_DisableAudit(mgr), KEX_E_OK);
  EXPECT_EQ(mgr->auditTimer, nullptr);
  EXPECT_TRUE(log.Has("WARN", "TDisArpMgr_EnableAudit", "Audit is already enabed."));
  EXPECT_TRUE(log.Has("WARN", "TDisArpMgr_DisableAudit", "Audit is not enabed."));
  EXPECT_TRUE(log.Has("INFO", "TDisArpMgr_DisableAudit", "Audit timer is not active. ignored."));
  EXPECT_TRUE(log.Has("INFO", "TDisArpMgr_DisableAudit", "Audit timer stopped;"));
  EXPECT_TRUE(log.Has("INFO", "TDisArpMgr_SetAuditEnabled", "Audit state changed; [kex_false]->[kex_true]"));
  EXPECT_TRUE(log.Has("INFO", "TDisArpMgr_SetAuditPeriod", "Audit period changed; [60000]->[1000]"));
}

TEST_F(ArpMgrTest, ListeningRulesAndForcedQuit) {
  LogCapture log;
  EXPECT_EQ(TDisArpMgr_StartListenPacket(mgr), KEX_E_ILLSTAT);
  ASSERT_EQ(TDisArpMgr_StopListenPacket(mgr), KEX_E_OK);
  EXPECT_EQ(TDisArpMgr_StopListenPacket(mgr), KEX_E_ILLSTAT);
  Feed(Arp(2, kNasMac, kNasIp, kLocal));
  EXPECT_TRUE(events.empty()) << "not listening";

  TDisArpMgr* fresh = DisArpMgr_New(base, listener);
  EXPECT_EQ(TDisArpMgr_StartListenPacket(fresh), KEX_E_ILLSTAT);
  TString* badNic = String_NewCS("\\Device\\NPF_{nosuchnic0}");
  EXPECT_EQ(TDisArpMgr_SetNicID(fresh, badNic), KEX_E_GENERIC);
  TString_Delete(badNic);
  TDisArpMgr_SetNicID(fresh, nicId);
  EXPECT_EQ(TDisArpMgr_StartListenPacket(fresh), KEX_E_ILLSTAT);
  TNetAddr local = Ip("192.168.77.10"), mask = Ip("255.255.255.0");
  TDisArpMgr_SetNetAddrInfo(fresh, &local, &mask);
  ASSERT_EQ(TDisArpMgr_StartListenPacket(fresh), KEX_E_OK);
  Feed(Arp(2, kNasMac, kNasIp, kLocal));  // no callback set: dropped with a WARN
  TDisArpMgr_Delete(fresh);
  Feed(Arp(2, kNasMac, kNasIp, kLocal));  // the forced quit left no registration behind

  EXPECT_TRUE(log.Has("WARN", "TDisArpMgr_StartListenPacket", "ARP manager already listening packet."));
  EXPECT_TRUE(log.Has("WARN", "TDisArpMgr_StopListenPacket", "ARP manager not listening packet."));
  EXPECT_TRUE(log.Has("WARN", "TDisArpMgr_StartListenPacket", "NIC ID must be set by calling TDisArpMgr_SetNicID"));
  EXPECT_TRUE(log.Has("WARN", "TDisArpMgr_StartListenPacket",
                      "Local address and Subnet Mask must be set by calling TDisArpMgr_SetNetAddrInfo"));
  EXPECT_TRUE(log.Has("ERROR", "TDisArpMgr_SetNicID", "kexGetDeviceMacAddrPeer"));
  EXPECT_TRUE(log.Has("WARN", "TDisArpMgr_SendEvent", "callback function is not set."));
  EXPECT_TRUE(log.Has("WARN", "TDisArpMgr_Delete", "ARP manager listening packet. force quit."));
}

TEST_F(ArpMgrTest, FloodsStayBoundedAndWarnOnce) {
  LogCapture log;
  ASSERT_TRUE(TDisArpTable_SetLimits(&mgr->table, 8, 3, 9));
  uint8_t mac[6] = {0x02, 0x66, 0, 0, 0, 0};
  uint8_t ip[4] = {192, 168, 77, 0};
  for (int i = 1; i <= 50; ++i) {  // fifty random MACs
    mac[5] = static_cast<uint8_t>(i);
    ip[3] = static_cast<uint8_t>(i);
    Feed(Arp(2, mac, ip, kLocal));
  }
  EXPECT_EQ(TDisArpTable_Count(&mgr->table), 8);
  for (int i = 100; i < 150; ++i) {  // one MAC with fifty spoofed addresses
    ip[3] = static_cast<uint8_t>(i);
    Feed(Arp(2, kNasMac, ip, kLocal));
  }
  mac[5] = 1;
  for (int i = 200; i < 210; ++i) {
    ip[3] = static_cast<uint8_t>(i);
    Feed(Arp(2, mac, ip, kLocal));
  }
  EXPECT_EQ(Records(mac), 2) << "the table-wide bound stops the first MAC's third address";
  EXPECT_EQ(mgr->table.recordCount, 9);
  EXPECT_EQ(events.size(), 9u);
  EXPECT_EQ(Records(kNasMac), 0) << "no room for a ninth MAC";

  // Known pairs are still refreshed.
  ip[3] = 1;
  const size_t before = events.size();
  Feed(Arp(2, mac, ip, kLocal));
  EXPECT_EQ(events.size(), before);

  // With room in the table, the per-MAC bound holds one MAC's spoofed addresses.
  ASSERT_TRUE(TDisArpTable_SetLimits(&mgr->table, 8, 3, 100));
  for (int i = 220; i < 240; ++i) {
    ip[3] = static_cast<uint8_t>(i);
    Feed(Arp(2, mac, ip, kLocal));
  }
  EXPECT_EQ(Records(mac), 3);

  int full = 0;
  for (const std::string& line : log.Lines()) {
    if (line.find("ARP table is full; limit=[8]") != std::string::npos) ++full;
  }
  EXPECT_EQ(full, 1) << "the bound is logged once";
}

TEST(ArpMgrNames, EventNames) {
  EXPECT_STREQ(DisArpMgrEvent_Name(0), "DIS_ARP_MGR_EVENT_CREATED");
  EXPECT_STREQ(DisArpMgrEvent_Name(1), "DIS_ARP_MGR_EVENT_DELETED");
  EXPECT_STREQ(DisArpMgrEvent_Name(2), "DIS_ARP_MGR_EVENTS");
}

}  // namespace
