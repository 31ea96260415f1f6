// The adapter record: status texts, the link-state mapping, the address rule
// that makes a connected adapter choosable, default gateways from the routing
// table, and the enumeration of this machine's links (read only).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "diag/adapter_enum.h"
#include "diag/adapter_record.h"
#include "diag/default_route.h"

using namespace vela;

namespace {

TEST(AdapterStatusText, TableAndOutOfRangeValues) {
  EXPECT_STREQ(AdapterStatusText(0), "切断");
  EXPECT_STREQ(AdapterStatusText(2), "接続済み");
  EXPECT_STREQ(AdapterStatusText(7), "未接続");
  EXPECT_STREQ(AdapterStatusText(11), "無効なアドレス(IPv6アドレス)");
  EXPECT_STREQ(AdapterStatusText(12), "Credentials required");
  EXPECT_STREQ(AdapterStatusText(13), "");
  EXPECT_STREQ(AdapterStatusText(-1), "");
}

TEST(AdapterStatusFromLink, OperstateAndCarrier) {
  struct Case {
    bool adminUp;
    const char* operstate;
    int carrier;
    int expected;
  } cases[] = {
      {true, "up", 1, kAdapterConnected},
      {false, "down", -1, kAdapterDisconnected},          // switched off
      {true, "down", 0, kAdapterMediaDisconnected},       // no cable / peer down
      {true, "lowerlayerdown", 0, kAdapterMediaDisconnected},
      {true, "dormant", 1, kAdapterAuthenticating},
      {true, "notpresent", -1, kAdapterHardwareNotPresent},
      {true, "testing", 1, kAdapterConnecting},
      {true, "unknown", 1, kAdapterConnected},            // virtual links without state
      {true, "unknown", 0, kAdapterMediaDisconnected},
      {true, "", -1, -1},                                 // nothing readable
  };
  for (const Case& c : cases) {
    AdapterLinkState link{c.adminUp, c.operstate, c.carrier};
    EXPECT_EQ(AdapterStatusFromLink(link), c.expected) << c.operstate << " carrier " << c.carrier;
  }
}

TEST(ApplyAdapterAddresses, OnlyAFullIPv4ConfigurationStaysConnected) {
  struct Case {
    const char* status;
    const char* address;
    const char* mask;
    const char* gateway;
    const char* expected_status;
  } cases[] = {
      {"接続済み", "192.168.77.10", "255.255.255.0", "192.168.77.1", "接続済み"},
      {"接続済み", "192.168.77.10", "255.255.255.0", "", "無効なアドレス(IPv6アドレス)"},
      {"接続済み", "fe80::1", "", "", "無効なアドレス(IPv6アドレス)"},
      {"接続済み", "", "", "", "無効なアドレス(IPv6アドレス)"},
      {"接続済み", "10.0.0.2", "255.0.0", "10.0.0.1", "無効なアドレス(IPv6アドレス)"},
      {"未接続", "192.168.77.10", "255.255.255.0", "192.168.77.1", "未接続"},
  };
  for (const Case& c : cases) {
    AdapterRecord record;
    record.status = c.status;
    ApplyAdapterAddresses(record, c.address, c.mask, c.gateway);
    EXPECT_EQ(record.status, c.expected_status) << c.address << " / " << c.gateway;
    EXPECT_EQ(IsAdapterChoosable(record), record.status == "接続済み");
    if (std::string(c.status) != "接続済み") {
      EXPECT_EQ(record.ipAddress, "") << "a disconnected adapter shows no addresses";
    } else {
      EXPECT_EQ(record.ipAddress, c.address);
    }
  }
}

TEST(ApplyAdapterAddresses, FieldsHoldAtMostSixtyFourCharacters) {
  AdapterRecord record;
  record.status = "接続済み";
  ApplyAdapterAddresses(record, std::string(80, '1'), "255.255.255.0", "1.2.3.4");
  EXPECT_EQ(record.ipAddress.size(), 64u);
}

TEST(IsFourPartDotted, CountsPiecesOnly) {
  EXPECT_TRUE(IsFourPartDotted("192.168.1.1"));
  EXPECT_TRUE(IsFourPartDotted("a.b.c.d"));
  EXPECT_FALSE(IsFourPartDotted(""));
  EXPECT_FALSE(IsFourPartDotted("192.168.1"));
  EXPECT_FALSE(IsFourPartDotted("fe80::1"));
  EXPECT_FALSE(IsFourPartDotted("1.2.3.4."));
}

TEST(DefaultGateways, LowestMetricUpGatewayRoutePerInterface) {
  std::ifstream file(std::string(VELA_TEST_DATA_DIR) + "/diag/fixtures/proc_net_route.txt");
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  DefaultGatewayMap gateways = ParseDefaultGateways(text.str());
  EXPECT_EQ(gateways, (DefaultGatewayMap{{"eth0", "192.168.77.1"}, {"wlan0", "192.168.1.2"}}));
  EXPECT_TRUE(ParseDefaultGateways("").empty());
}

// Read-only look at this machine's links.
TEST(EnumerateAdapters, ListsEthernetLinksWithoutLoopback) {
  AdapterList list;
  AdapterRecord kept;
  kept.deviceName = "already listed";
  list.push_back(kept);
  ASSERT_TRUE(EnumerateAdapters(list));
  ASSERT_GE(list.size(), 1u);
  EXPECT_EQ(list[0].deviceName, "already listed");
  std::set<std::string> device_names;
  for (size_t i = 1; i < list.size(); ++i) {
    const AdapterRecord& record = list[i];
    EXPECT_NE(record.connectionName, "lo");
    EXPECT_EQ(record.guid, "{" + record.connectionName + "}");
    EXPECT_FALSE(record.deviceName.empty());
    EXPECT_TRUE(device_names.insert(record.deviceName).second) << "device names are unique";
    EXPECT_NE(record.deviceName, "already listed");
    if (record.status != "接続済み" && record.status != "無効なアドレス(IPv6アドレス)") {
      EXPECT_EQ(record.ipAddress, "");
    }
  }
}

}  // namespace
