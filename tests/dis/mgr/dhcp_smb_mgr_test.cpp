// The DHCP and SMB managers fed with real parsed frames: the ARP look-up of a
// DHCP request, the pending list and its retry rules on a stepped clock, and the
// change detection of SMB announcements.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/dhcp_mgr.h"
#include "dis/mgr/smb_mgr.h"
#include "mgr_test_util.h"

namespace {

using mgrtest::Ip;
using mgrtest::IpText;
using namespace packet_frames;

const uint8_t kLocal[4] = {192, 168, 77, 10};
const uint8_t kPhoneIp[4] = {192, 168, 77, 23};
const uint8_t kNasIp[4] = {192, 168, 77, 20};
const uint8_t kOffSubnet[4] = {10, 77, 1, 10};

std::string Text(const TString* s) { return s == nullptr ? "" : std::string(s->data, static_cast<size_t>(s->length)); }

void OnDhcp(int32_t event, const TNetAddr* ip, const TDisDhcpData* data, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::string(DisDhcpMgrEvent_Name(event)) + " " +
                                                              IpText(ip) + " " + Text(data->hostName) + " " +
                                                              Text(data->vendorClassId));
}

Frame DhcpRequest(const std::string& host, const std::string& vendor = "android-dhcp-13") {
  DhcpOptions o;
  o.hostName = host;
  o.vendorClass = vendor;
  return Dhcp(kPhoneMac, o);
}

class DhcpMgrTest : public mgrtest::MgrFixture {
 protected:
  void SetUp() override {
    MgrFixture::SetUp();
    TNetAddr local = Ip("192.168.77.10"), mask = Ip("255.255.255.0");
    arp = DisArpMgr_New(base, listener);
    ASSERT_EQ(TDisArpMgr_SetNicID(arp, nicId), KEX_E_OK);
    TDisArpMgr_SetNetAddrInfo(arp, &local, &mask);
    ASSERT_EQ(TDisArpMgr_StartListenPacket(arp), KEX_E_OK);
    dhcp = DisDhcpMgr_New(base, listener, arp);
    ASSERT_NE(dhcp, nullptr);
    TDisDhcpMgr_SetEventCallback(dhcp, OnDhcp, &events);
    TDisDhcpMgr_SetNetAddrInfo(dhcp, &local, &mask);
    ASSERT_EQ(TDisDhcpMgr_StartListenPacket(dhcp), KEX_E_OK);
  }
  void TearDown() override {
    TDisDhcpMgr_Delete(dhcp);
    TDisArpMgr_Delete(arp);
    EXPECT_EQ(Timers(), 0);
    MgrFixture::TearDown();
  }
  TDisArpMgr* arp = nullptr;
  TDisDhcpMgr* dhcp = nullptr;
  std::vector<std::string> events;
};

TEST_F(DhcpMgrTest, KnownMacGivesOneCreatedAndTheFirstRecordStays) {
  Feed(Arp(1, kPhoneMac, kPhoneIp, kLocal));
  Feed(DhcpRequest("phone"));
  Feed(DhcpRequest("renamed"));
  EXPECT_EQ(events, std::vector<std::string>{"DIS_DHCP_MGR_EVENT_CREATED 192.168.77.23 phone android-dhcp-13"});
  EXPECT_EQ(TDisDhcpMgr_PendingCount(dhcp), 0);
  TNetAddr phone = Ip("192.168.77.23");
  ASSERT_EQ(TDisDhcpMgr_ClearCache(dhcp, &phone), KEX_E_OK);
  Feed(DhcpRequest("renamed"));
  EXPECT_EQ(events.size(), 2u) << "a cleared entry takes the next record";
}

TEST_F(DhcpMgrTest, PendingRequestIsStoredAtTheNextExpiryAfterAnArpSighting) {
  Feed(DhcpRequest("phone"));
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(TDisDhcpMgr_PendingCount(dhcp), 1);
  ASSERT_NE(dhcp->queryTimer, nullptr);
  Advance(20000);
  Feed(Arp(2, kPhoneMac, kPhoneIp, kLocal));
  EXPECT_TRUE(events.empty()) << "only the timer looks again";
  Advance(DIS_DHCP_MGR_QUERY_PERIOD - 20000);
  EXPECT_EQ(events, std::vector<std::string>{"DIS_DHCP_MGR_EVENT_CREATED 192.168.77.23 phone android-dhcp-13"});
  EXPECT_EQ(TDisDhcpMgr_PendingCount(dhcp), 0);
  EXPECT_EQ(dhcp->queryTimer, nullptr) << "not restarted for an empty list";
}

TEST_F(DhcpMgrTest, SecondRequestReplacesThePendingItem) {
  Feed(DhcpRequest("first"));
  Advance(DIS_DHCP_MGR_QUERY_PERIOD);  // one retry counted
  ASSERT_EQ(TGenericList_Item<TDisDhcpPendingItem>(TList_First(&dhcp->pending))->retry, 1);
  Feed(DhcpRequest("second"));
  ASSERT_EQ(TDisDhcpMgr_PendingCount(dhcp), 1);
  auto* item = TGenericList_Item<TDisDhcpPendingItem>(TList_First(&dhcp->pending));
  EXPECT_EQ(Text(item->data->hostName), "second");
  EXPECT_EQ(item->retry, 0);
  Feed(Arp(2, kPhoneMac, kPhoneIp, kLocal));
  Advance(DIS_DHCP_MGR_QUERY_PERIOD);
  EXPECT_EQ(events, std::vector<std::string>{"DIS_DHCP_MGR_EVENT_CREATED 192.168.77.23 second android-dhcp-13"});
}

TEST_F(DhcpMgrTest, RetryLimits) {
  LogCapture log;
  ASSERT_EQ(TDisDhcpMgr_SetQueryMaxRetry(dhcp, 2), KEX_E_OK);
  ASSERT_EQ(TDisDhcpMgr_SetQueryPeriod(dhcp, 1000), KEX_E_OK);
  Feed(DhcpRequest("phone"));
  ASSERT_EQ(TDisDhcpMgr_SetQueryMaxRetry(dhcp, 0), KEX_E_OK);  // the pending item keeps its 2
  Advance(1000);
  Advance(1000);
  EXPECT_EQ(TDisDhcpMgr_PendingCount(dhcp), 1) << "two retries counted";
  Advance(1000);
  EXPECT_EQ(TDisDhcpMgr_PendingCount(dhcp), 0);
  EXPECT_EQ(dhcp->queryTimer, nullptr);

  Feed(DhcpRequest("phone"));  // maximum retry 0 now: dropped at once
  EXPECT_EQ(TDisDhcpMgr_PendingCount(dhcp), 0);
  EXPECT_EQ(TDisDhcpMgr_SetQueryPeriod(dhcp, 0), KEX_E_INVAL);
  EXPECT_EQ(TDisDhcpMgr_SetQueryMaxRetry(dhcp, -1), KEX_E_INVAL);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(log.Has("INFO", "DisDhcpMgr_AuditTimerCallback", "Max retry over. Pending info deleted."));
  EXPECT_TRUE(log.Has("INFO", "DisDhcpMgr_PacketEventCallback", "Max retry=[0]. ignored."));
  EXPECT_TRUE(log.Has("WARN", "TDisDhcpMgr_SetQueryPeriod", "invalid query period; in_period=[0]"));
  EXPECT_TRUE(log.Has("WARN", "TDisDhcpMgr_SetQueryMaxRetry", "invalid retry count."));
}

TEST_F(DhcpMgrTest, PendingListIsBoundedUnderAFloodOfMacs) {
  dhcp->pendingLimit = 5;
  uint8_t mac[6] = {0x02, 0x55, 0, 0, 0, 0};
  DhcpOptions o;
  o.hostName = "x";
  for (int i = 0; i < 20; ++i) {
    mac[5] = static_cast<uint8_t>(i);
    Feed(Dhcp(mac, o));
  }
  EXPECT_EQ(TDisDhcpMgr_PendingCount(dhcp), 5);
}

TEST_F(DhcpMgrTest, ListeningRules) {
  LogCapture log;
  EXPECT_EQ(TDisDhcpMgr_StartListenPacket(dhcp), KEX_E_ILLSTAT);
  TDisDhcpMgr* bare = DisDhcpMgr_New(base, listener, arp);
  EXPECT_EQ(TDisDhcpMgr_StartListenPacket(bare), KEX_E_ILLSTAT);
  EXPECT_EQ(TDisDhcpMgr_StopListenPacket(bare), KEX_E_ILLSTAT);
  TDisDhcpMgr_Delete(bare);
  EXPECT_TRUE(log.Has("WARN", "TDisDhcpMgr_StartListenPacket", "DHCP manager already listening packet."));
  EXPECT_TRUE(log.Has("WARN", "TDisDhcpMgr_StartListenPacket",
                      "Local address and Subnet Mask must be set by calling TDisDhcpMgr_SetNetAddrInfo"));
  EXPECT_TRUE(log.Has("WARN", "TDisDhcpMgr_StopListenPacket", "DHCP manager not listening packet."));
}

void OnSmb(int32_t event, const TNetAddr* ip, const TDisSmbData* data, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::string(DisSmbMgrEvent_Name(event)) + " " +
                                                              IpText(ip) + " " + Text(data->hostName) + " " +
                                                              std::to_string(data->osMinorVer));
}

// The browser frame with another OS minor version (the byte after the major,
// which follows the 16-byte name field).
Frame WithMinor(Frame frame, const std::string& name, uint8_t minor) {
  const std::string field = name + std::string(16 - name.size(), '\0');
  auto at = std::search(frame.begin(), frame.end(), field.begin(), field.end());
  EXPECT_NE(at, frame.end());
  *(at + 17) = minor;
  return frame;
}

class SmbMgrTest : public mgrtest::MgrFixture {
 protected:
  void SetUp() override {
    MgrFixture::SetUp();
    smb = DisSmbMgr_New(base, listener);
    ASSERT_NE(smb, nullptr);
    TNetAddr local = Ip("192.168.77.10"), mask = Ip("255.255.255.0");
    TDisSmbMgr_SetNetAddrInfo(smb, &local, &mask);
    TDisSmbMgr_SetEventCallback(smb, OnSmb, &events);
    ASSERT_EQ(TDisSmbMgr_StartListenPacket(smb), KEX_E_OK);
  }
  void TearDown() override {
    TDisSmbMgr_Delete(smb);
    MgrFixture::TearDown();
  }
  TDisSmbMgr* smb = nullptr;
  std::vector<std::string> events;
};

TEST_F(SmbMgrTest, ChangesAreDetected) {
  LogCapture log;
  const Frame announce = Browser(kNasMac, kNasIp, 1, "NAS");
  Feed(announce);
  Feed(announce);  // unchanged
  Feed(WithMinor(announce, "NAS", 2));
  Feed(Browser(kNasMac, kNasIp, 1, "NAS", 0x00051001));  // other server type, minor back to 1
  Feed(Browser(kNasMac, kOffSubnet, 1, "FAR"));
  EXPECT_EQ(events, (std::vector<std::string>{"DIS_SMB_MGR_EVENT_CREATED 192.168.77.20 NAS 1",
                                              "DIS_SMB_MGR_EVENT_UPDATED 192.168.77.20 NAS 2",
                                              "DIS_SMB_MGR_EVENT_UPDATED 192.168.77.20 NAS 1"}));
  EXPECT_EQ(TDisNetAddrMap_Count(&smb->cache), 1);
  TNetAddr nas = Ip("192.168.77.20");
  auto* cached = static_cast<TDisSmbData*>(TDisNetAddrMapEntry_GetData(TDisNetAddrMap_Lookup(&smb->cache, &nas)));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->serverType, 0x00051001u);
  EXPECT_TRUE(log.Has("INFO", "DisSmbMgr_PacketEventCallback", "SMB data is not local network data. ignored."));
  EXPECT_TRUE(log.Has("INFO", "TDisSmbMgr_StoreData",
                      "SMB data info before updated; macaddr=[02:00:00:00:00:11] ipaddr=[192.168.77.20] "
                      "hostname=[NAS] major=[6] minor=[1] svr=[331779]"));
}

TEST_F(SmbMgrTest, ClearAndListeningRules) {
  LogCapture log;
  Feed(Browser(kNasMac, kNasIp, 1, "NAS"));
  TNetAddr nas = Ip("192.168.77.20");
  EXPECT_EQ(TDisSmbMgr_ClearCache(smb, &nas), KEX_E_OK);
  EXPECT_EQ(TDisSmbMgr_ClearCache(smb, &nas), KEX_E_OK);
  Feed(Browser(kNasMac, kNasIp, 1, "NAS"));
  EXPECT_EQ(events.size(), 2u) << "a cleared address is created again";
  EXPECT_EQ(TDisSmbMgr_ClearAllCache(smb), KEX_E_OK);
  EXPECT_EQ(TDisNetAddrMap_Count(&smb->cache), 0);
  EXPECT_EQ(TDisSmbMgr_StartListenPacket(smb), KEX_E_ILLSTAT);
  EXPECT_EQ(TDisSmbMgr_StopListenPacket(smb), KEX_E_OK);
  EXPECT_EQ(TDisSmbMgr_StopListenPacket(smb), KEX_E_ILLSTAT);
  EXPECT_STREQ(DisSmbMgrEvent_Name(2), "DIS_SMB_MGR_EVENTS");
  EXPECT_STREQ(DisDhcpMgrEvent_Name(0), "DIS_DHCP_MGR_EVENT_CREATED");
  EXPECT_TRUE(log.Has("INFO", "TDisSmbMgr_ClearCache", "entry found. cleared."));
  EXPECT_TRUE(log.Has("INFO", "TDisSmbMgr_ClearCache", "entry not found. ignored."));
  EXPECT_TRUE(log.Has("WARN", "TDisSmbMgr_StartListenPacket", "SMB manager already listening packet."));
  EXPECT_TRUE(log.Has("WARN", "TDisSmbMgr_StopListenPacket", "SMB manager not listening packet."));
}

}  // namespace
