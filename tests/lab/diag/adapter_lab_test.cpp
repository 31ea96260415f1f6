// The adapter list inside the lab's pc: eth0 connected with the lab's IPv4
// configuration, and extra links made here that are not choosable (address
// without gateway, IPv6 only, no carrier, switched off).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "diag/adapter_enum.h"
#include "diag/run_command.h"
#include "support/lab_inventory.h"

using namespace vela;

namespace {

const AdapterRecord* Find(const AdapterList& list, const std::string& name) {
  for (const AdapterRecord& record : list) {
    if (record.connectionName == name) return &record;
  }
  return nullptr;
}

// "a.b.c.d/N" → the dotted mask of N bits.
std::string MaskOf(const std::string& cidr) {
  size_t slash = cidr.find('/');
  int bits = slash == std::string::npos ? 32 : std::atoi(cidr.c_str() + slash + 1);
  unsigned mask = bits == 0 ? 0 : ~0u << (32 - bits);
  return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 255) + "." +
         std::to_string((mask >> 8) & 255) + "." + std::to_string(mask & 255);
}

void Ip(const std::string& arguments) {
  std::string command = "ip " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class AdapterLab : public testing::Test {
 protected:
  // Removes the test's links; one that is not there is no failure.
  static void DeleteLinks() {
    for (const char* name : {"vdgA", "vdgB", "vdgC", "vdgD"}) {
      if (std::system(("ip link del " + std::string(name) + " 2>/dev/null").c_str()) != 0) continue;
    }
  }
  // Remove what an interrupted run may have left.
  static void SetUpTestSuite() { DeleteLinks(); }
  void TearDown() override { DeleteLinks(); }
  const LabInventory& lab_ = LabInventory::Get();
};

TEST_F(AdapterLab, EthZeroIsConnectedWithTheLabConfiguration) {
  ASSERT_TRUE(lab_.Loaded()) << "run inside the lab's pc";
  AdapterList list;
  ASSERT_TRUE(EnumerateAdapters(list));
  const std::string name = lab_.Value("pc", "if");
  const AdapterRecord* eth = Find(list, name);
  ASSERT_NE(eth, nullptr) << name;
  EXPECT_EQ(eth->status, "接続済み");
  EXPECT_EQ(eth->guid, "{" + name + "}");
  EXPECT_EQ(eth->ipAddress, lab_.Value("pc", "ip"));
  EXPECT_EQ(eth->subnetMask, MaskOf(lab_.Value("lab", "lan_cidr")));
  EXPECT_EQ(eth->defaultGateway, lab_.Value("lab", "gateway"));
  EXPECT_FALSE(eth->deviceName.empty());
  EXPECT_EQ(Find(list, "lo"), nullptr);
}

TEST_F(AdapterLab, LinksWithoutFullConfigurationAreNotChoosable) {
  // A: connected, IPv4 address and mask, no default route through it.
  Ip("link add vdgA type veth peer name vdgAp");
  Ip("addr add 10.99.0.2/24 dev vdgA");
  Ip("link set vdgAp up");
  Ip("link set vdgA up");
  // B: switched on, but its peer is down: no carrier.
  Ip("link add vdgB type veth peer name vdgBp");
  Ip("addr add 10.99.1.2/24 dev vdgB");
  Ip("link set vdgB up");
  // C: switched off.
  Ip("link add vdgC type veth peer name vdgCp");
  Ip("addr add 10.99.2.2/24 dev vdgC");
  // D: connected with IPv6 only.
  Ip("link add vdgD type veth peer name vdgDp");
  Ip("link set vdgDp up");
  Ip("link set vdgD up");

  AdapterList list;
  ASSERT_TRUE(EnumerateAdapters(list));
  const AdapterRecord* a = Find(list, "vdgA");
  const AdapterRecord* b = Find(list, "vdgB");
  const AdapterRecord* c = Find(list, "vdgC");
  const AdapterRecord* d = Find(list, "vdgD");
  ASSERT_TRUE(a && b && c && d);

  EXPECT_EQ(a->status, "無効なアドレス(IPv6アドレス)");
  EXPECT_EQ(a->ipAddress, "10.99.0.2");
  EXPECT_EQ(a->subnetMask, "255.255.255.0");
  EXPECT_EQ(a->defaultGateway, "");

  EXPECT_EQ(b->status, "未接続");
  EXPECT_EQ(b->ipAddress, "");
  EXPECT_EQ(c->status, "切断");
  EXPECT_EQ(c->ipAddress, "");

  EXPECT_EQ(d->status, "無効なアドレス(IPv6アドレス)");
  if (!d->ipAddress.empty()) {
    EXPECT_NE(d->ipAddress.find(':'), std::string::npos) << d->ipAddress;
  }

  // Equal drivers get told apart; eth0 stays the one choosable adapter.
  EXPECT_NE(a->deviceName, b->deviceName);
  int choosable = 0;
  for (const AdapterRecord& record : list) choosable += IsAdapterChoosable(record);
  EXPECT_EQ(choosable, 1);
}

}  // namespace
