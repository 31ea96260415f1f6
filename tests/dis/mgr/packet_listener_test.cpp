// The packet listener on real parsed frames: records per kind, registration
// bits, delivery order, stop from inside a callback; the IP-keyed cache and the
// local-network test.
#include "dis/mgr/packet_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/mgr/dis_data_all.h"
#include "dis/mgr/local_network.h"
#include "dis/mgr/net_addr_map.h"
#include "dis/proto/packet_test_frames.h"

namespace {

using namespace packet_frames;

const uint8_t kPhoneIp[4] = {192, 168, 77, 23};
const uint8_t kRouterIp[4] = {192, 168, 77, 1};

struct Seen {
  std::vector<std::string> calls;  // "name:type"
  TDisPacketListener* listener = nullptr;
  ListNode* stopThis = nullptr;
};

struct Registration {
  Seen* seen;
  std::string name;
};

void OnData(const TDisData* data, void* context) {
  auto* r = static_cast<Registration*>(context);
  r->seen->calls.push_back(r->name + ":" + std::to_string(TDisData_Type(data)));
  if (r->seen->stopThis != nullptr) {
    TDisPacketListener_StopListen(r->seen->listener, r->seen->stopThis);
    r->seen->stopThis = nullptr;
  }
}

class PacketListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = DisBase_New();
    ASSERT_NE(base, nullptr);
    listener = DisPacketListener_New(base);
    ASSERT_NE(listener, nullptr);
    seen.listener = listener;
  }
  void TearDown() override {
    TDisPacketListener_Delete(listener);
    TDisBase_Delete(base);
  }
  void Feed(const Frame& frame) {
    TPacketParser_ParsePacket(base->packetParser->parser, frame.data(), static_cast<int32_t>(frame.size()));
  }

  TDisBase* base = nullptr;
  TDisPacketListener* listener = nullptr;
  Seen seen;
};

TEST_F(PacketListenerTest, EachKindReachesOnlyTheRegistrationsOfItsBitInOrder) {
  Registration arp{&seen, "arp"}, dhcpSmb{&seen, "dhcp+smb"}, ssdp{&seen, "ssdp"}, all{&seen, "all"};
  ASSERT_NE(TDisPacketListener_StartListen(listener, DIS_PACKET_LISTENER_TYPE_ARP, OnData, &arp), nullptr);
  ASSERT_NE(TDisPacketListener_StartListen(listener, DIS_PACKET_LISTENER_TYPE_DHCP | DIS_PACKET_LISTENER_TYPE_SMB,
                                           OnData, &dhcpSmb),
            nullptr);
  ASSERT_NE(TDisPacketListener_StartListen(listener, DIS_PACKET_LISTENER_TYPE_SSDP, OnData, &ssdp), nullptr);
  ASSERT_NE(TDisPacketListener_StartListen(listener, DIS_PACKET_LISTENER_TYPE_ALL, OnData, &all), nullptr);

  Feed(Arp(1, kPhoneMac, kPhoneIp, kRouterIp));
  DhcpOptions options;
  options.hostName = "phone";
  Feed(Dhcp(kPhoneMac, options));
  Feed(Ssdp(kNasMac, kPhoneIp));
  Feed(Browser(kNasMac, kPhoneIp, 1, "NAS"));

  EXPECT_EQ(seen.calls, (std::vector<std::string>{"arp:0", "all:0", "dhcp+smb:1", "all:1", "ssdp:2", "all:2",
                                                  "dhcp+smb:4", "all:4"}));
}

TEST_F(PacketListenerTest, RecordsCarryThePacketsFields) {
  struct Capture {
    std::vector<TDisData*> copies;
  } capture;
  auto keep = [](const TDisData* data, void* context) {
    static_cast<Capture*>(context)->copies.push_back(DisData_NewCP(data));
  };
  ASSERT_NE(TDisPacketListener_StartListen(listener, DIS_PACKET_LISTENER_TYPE_ALL, keep, &capture), nullptr);
  DhcpOptions options;
  options.hostName = "phone";
  options.vendorClass = "android-dhcp-13";
  Feed(Dhcp(kPhoneMac, options));
  Feed(Arp(2, kPhoneMac, kPhoneIp, kRouterIp));
  ASSERT_EQ(capture.copies.size(), 2u);

  auto* dhcp = static_cast<TDisDhcpData*>(capture.copies[0]);
  EXPECT_EQ(std::string(dhcp->hostName->data), "phone");
  EXPECT_EQ(std::string(dhcp->vendorClassId->data), "android-dhcp-13");
  EXPECT_EQ(0, memcmp(dhcp->mac, kPhoneMac, 6));
  auto* arp = static_cast<TDisArpData*>(capture.copies[1]);
  EXPECT_EQ(0, memcmp(arp->mac, kPhoneMac, 6));
  EXPECT_EQ(0, memcmp(arp->ip.address, kPhoneIp, 4));
  for (TDisData* copy : capture.copies) TDisData_Delete(copy);
}

TEST_F(PacketListenerTest, NoRegistrationAndRefusedMasks) {
  LogCapture log;
  Feed(Arp(1, kPhoneMac, kPhoneIp, kRouterIp));  // built and deleted, nobody called
  Registration r{&seen, "x"};
  // The bit above every packet kind.
  EXPECT_EQ(TDisPacketListener_StartListen(listener, DIS_PACKET_LISTENER_TYPE_ALL + 1, OnData, &r), nullptr);
  EXPECT_TRUE(log.Has("WARN", "TDisPacketListener_StartListen", "invalid packet data type."));
  EXPECT_TRUE(seen.calls.empty());
}

TEST_F(PacketListenerTest, AStopInsideACallbackTakesEffectAtOnceAndSafely) {
  Registration first{&seen, "first"}, second{&seen, "second"};
  ASSERT_NE(TDisPacketListener_StartListen(listener, DIS_PACKET_LISTENER_TYPE_ARP, OnData, &first), nullptr);
  ListNode* h2 = TDisPacketListener_StartListen(listener, DIS_PACKET_LISTENER_TYPE_ARP, OnData, &second);
  seen.stopThis = h2;  // the first callback stops the second registration
  Feed(Arp(1, kPhoneMac, kPhoneIp, kRouterIp));
  Feed(Arp(1, kPhoneMac, kPhoneIp, kRouterIp));
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"first:0", "first:0"}));
  EXPECT_EQ(listener->entries.count, 1);
}

TNetAddr Ip(const char* text) {
  TNetAddr addr{};
  EXPECT_TRUE(kex_net_parse_ipaddr(text, static_cast<int32_t>(strlen(text)), &addr));
  return addr;
}

TEST(NetAddrMapTest, InsertLookupReplaceRemoveInInsertionOrder) {
  LogCapture log;
  TDisNetAddrMap* map = DisNetAddrMap_New();
  ASSERT_NE(map, nullptr);
  const TNetAddr a = Ip("192.168.77.20"), b = Ip("192.168.77.21"), v6 = Ip("fe80::1");
  TDisNetAddrMapEntry* ea = TDisNetAddrMap_Insert(map, &a);
  ASSERT_NE(ea, nullptr);
  ASSERT_NE(TDisNetAddrMap_Insert(map, &v6), nullptr);
  ASSERT_NE(TDisNetAddrMap_Insert(map, &b), nullptr);

  TDisHttpData* first = DisHttpData_New(&a);
  ASSERT_EQ(TDisNetAddrMapEntry_SetData(ea, first), KEX_E_OK);
  TDisData* kept = ea->data;
  EXPECT_NE(kept, first);  // a copy

  // A duplicate is refused and leaves the cached record alone.
  EXPECT_EQ(TDisNetAddrMap_Insert(map, &a), nullptr);
  EXPECT_EQ(TDisNetAddrMap_Lookup(map, &a)->data, kept);

  TNetAddr bad{};
  bad.type = 5;
  EXPECT_EQ(TDisNetAddrMap_Insert(map, &bad), nullptr);
  EXPECT_TRUE(log.Has("WARN", "TDisNetAddrMap_Insert", "already inserted"));
  EXPECT_TRUE(log.Has("WARN", "TDisNetAddrMap_Insert", "invalid IP address."));

  std::vector<const TDisNetAddrMapEntry*> order;
  for (auto* e = TDisNetAddrMap_Next(map, nullptr); e != nullptr; e = TDisNetAddrMap_Next(map, e)) order.push_back(e);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[1], TDisNetAddrMap_Lookup(map, &v6));

  EXPECT_EQ(TDisNetAddrMap_Remove(map, &v6), KEX_E_OK);
  EXPECT_EQ(TDisNetAddrMap_Remove(map, &v6), KEX_E_NOTFOUND);
  EXPECT_EQ(TDisNetAddrMap_Count(map), 2);
  TDisHttpData_Delete(first);
  TDisNetAddrMap_Delete(map);  // frees the cached copy (ASan checks)
}

TEST(NetAddrMapTest, TheLimitRefusesNewAddressesAndWarnsOnce) {
  LogCapture log;
  TDisNetAddrMap* map = DisNetAddrMap_New();
  ASSERT_EQ(TDisNetAddrMap_SetLimit(map, 3), KEX_E_OK);
  for (int i = 1; i <= 5; ++i) {
    TNetAddr ip = Ip("10.0.0.0");
    ip.address[3] = static_cast<uint8_t>(i);
    TDisNetAddrMapEntry* e = TDisNetAddrMap_Insert(map, &ip);
    EXPECT_EQ(e != nullptr, i <= 3) << i;
  }
  int warnings = 0;
  for (const std::string& line : log.Lines()) warnings += line.find("cache is full; limit=[3]") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  TDisNetAddrMap_RemoveAll(map);
  EXPECT_EQ(TDisNetAddrMap_Count(map), 0);
  TDisNetAddrMap_Delete(map);
}

TEST(LocalNetworkTest, Cases) {
  const TNetAddr local = Ip("192.168.77.10"), mask = Ip("255.255.255.0");
  struct Case {
    const char* ip;
    bool local;
  } cases[] = {{"192.168.77.1", true}, {"192.168.77.255", true}, {"192.168.78.1", false},
               {"10.0.0.1", false},    {"fe80::1", false}};
  for (const Case& c : cases) {
    const TNetAddr ip = Ip(c.ip);
    EXPECT_EQ(DisMgr_IsLocalNetwork(&ip, &local, &mask), c.local) << c.ip;
  }
  EXPECT_FALSE(DisMgr_IsLocalNetwork(nullptr, &local, &mask));
}

}  // namespace
