// What the capture helper agrees to send and to open: the survey's own ARP and
// SYN frames (built by the survey's own builders) pass, every variation that the
// survey never sends is refused with its reason; interface names and the sysfs
// facts behind them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dis/proto/arp_message.h"
#include "dis/proto/syn_frame.h"
#include "netcap/netcap_policy.h"
#include "own_interface_facts.h"
#include "support/test_net.h"

using namespace vela;

namespace {

using Frame = std::vector<uint8_t>;

const uint8_t kOtherMac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x56};
const uint8_t kDeviceMac[6] = {0x00, 0x11, 0x32, 0x77, 0x00, 0x14};
const uint8_t kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// The ARP engine's request, as TARPMessage_MakeDatagram writes it.
Frame SurveyArp(int operation = ARP_OP_REQUEST) {
  TARPMessage msg{};
  msg.operation = operation;
  msg.srcIp = TestIpv4(192, 168, 77, 10);
  msg.dstIp = TestIpv4(192, 168, 77, 21);
  TAPRMessage_SetSrcMacAddr(&msg, kOwnMac);
  TARPMessage_SetDstMacAddr(&msg, kBroadcast);
  Frame f(64);
  int n = TARPMessage_MakeDatagram(&msg, f.data(), static_cast<int>(f.size()));
  f.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return f;
}

// The SYN scanner's probe, as SynPortScanner_CreateIp writes it.
Frame SurveySyn() {
  TSynFrameFields fields{};
  std::memcpy(fields.dstMac, kDeviceMac, 6);
  std::memcpy(fields.srcMac, kOwnMac, 6);
  const uint8_t src[4] = {192, 168, 77, 10}, dst[4] = {192, 168, 77, 20};
  std::memcpy(fields.srcIp, src, 4);
  std::memcpy(fields.dstIp, dst, 4);
  fields.ipId = 0x1234;
  fields.srcPort = 40000;
  fields.dstPort = 445;
  fields.seq = 0xdeadbeef;
  Frame f(SYN_FRAME_SIZE);
  f.resize(static_cast<size_t>(std::max(0, SynPortScanner_CreateIp(&fields, f.data(), f.size()))));
  return f;
}

NetcapVerdict Check(const Frame& f) {
  const NetcapInterfaceFacts facts = OwnFacts();
  return NetcapCheckFrame(f.data(), f.size(), &facts);
}

void SetIpTotal(Frame& f, size_t total) {
  f[16] = static_cast<uint8_t>(total >> 8);
  f[17] = static_cast<uint8_t>(total);
}

void SetIpv4(Frame& f, size_t at, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  f[at] = a, f[at + 1] = b, f[at + 2] = c, f[at + 3] = d;
}

}  // namespace

TEST(NetcapFrames, TheSurveysOwnFramesPass) {
  Frame arp = SurveyArp();
  ASSERT_EQ(arp.size(), 42u);
  EXPECT_EQ(Check(arp), NETCAP_FRAME_OK);
  arp.resize(60, 0);  // padded to the Ethernet minimum
  EXPECT_EQ(Check(arp), NETCAP_FRAME_OK);
  Frame second = SurveyArp();
  SetIpv4(second, 28, 10, 1, 2, 3);  // from the second address
  EXPECT_EQ(Check(second), NETCAP_FRAME_OK);

  Frame syn = SurveySyn();
  ASSERT_EQ(syn.size(), 54u);
  EXPECT_EQ(Check(syn), NETCAP_FRAME_OK);
  syn.resize(60, 0);
  EXPECT_EQ(Check(syn), NETCAP_FRAME_OK);
}

TEST(NetcapFrames, EverythingElseIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    Frame (*base)(int);
    std::function<void(Frame&)> change;
    NetcapVerdict expected;
  };
  auto arp = [](int) { return SurveyArp(); };
  auto syn = [](int) { return SurveySyn(); };
  const std::vector<Case> cases = {
      // ARP
      {"ARP reply (cache poisoning)", [](int) { return SurveyArp(ARP_OP_REPLY); }, [](Frame&) {},
       NETCAP_FRAME_ARP},
      {"ARP reply sent unicast", [](int) { return SurveyArp(ARP_OP_REPLY); },
       [](Frame& f) { std::memcpy(&f[0], kDeviceMac, 6), std::memcpy(&f[32], kDeviceMac, 6); }, NETCAP_FRAME_ARP},
      {"ARP from a foreign Ethernet source", arp, [](Frame& f) { std::memcpy(&f[6], kOtherMac, 6); },
       NETCAP_FRAME_SOURCE_MAC},
      {"ARP naming a foreign sender MAC", arp, [](Frame& f) { std::memcpy(&f[22], kOtherMac, 6); },
       NETCAP_FRAME_SOURCE_MAC},
      {"gratuitous ARP claiming the gateway's address", arp,
       [](Frame& f) { SetIpv4(f, 28, 192, 168, 77, 1), SetIpv4(f, 38, 192, 168, 77, 1); }, NETCAP_FRAME_SOURCE_IP},
      {"ARP request from another host's address", arp, [](Frame& f) { SetIpv4(f, 28, 192, 168, 77, 20); },
       NETCAP_FRAME_SOURCE_IP},
      {"ARP probe from 0.0.0.0", arp, [](Frame& f) { SetIpv4(f, 28, 0, 0, 0, 0); }, NETCAP_FRAME_SOURCE_IP},
      {"ARP request naming a target MAC", arp, [](Frame& f) { std::memcpy(&f[32], kDeviceMac, 6); },
       NETCAP_FRAME_ARP},
      {"ARP request sent unicast", arp, [](Frame& f) { std::memcpy(&f[0], kDeviceMac, 6); },
       NETCAP_FRAME_DESTINATION},
      {"ARP of 41 bytes", arp, [](Frame& f) { f.resize(41); }, NETCAP_FRAME_SIZE},
      {"ARP of 61 bytes", arp, [](Frame& f) { f.resize(61, 0); }, NETCAP_FRAME_SIZE},
      {"ARP of 1500 bytes", arp, [](Frame& f) { f.resize(1500, 0); }, NETCAP_FRAME_SIZE},
      {"ARP padded with data", arp, [](Frame& f) { f.resize(60, 'x'); }, NETCAP_FRAME_SIZE},
      {"RARP operation", arp, [](Frame& f) { f[21] = 3; }, NETCAP_FRAME_ARP},
      {"ARP for IPv6 addresses", arp, [](Frame& f) { f[16] = 0x86, f[17] = 0xdd; }, NETCAP_FRAME_ARP},
      {"ARP with 8-byte hardware addresses", arp, [](Frame& f) { f[18] = 8; }, NETCAP_FRAME_ARP},
      // Other EtherTypes
      {"IPv6", arp, [](Frame& f) { f[12] = 0x86, f[13] = 0xdd; }, NETCAP_FRAME_ETHERTYPE},
      {"VLAN-tagged ARP", arp, [](Frame& f) { f.insert(f.begin() + 12, {0x81, 0x00, 0x00, 0x05}); },
       NETCAP_FRAME_ETHERTYPE},
      {"802.3 length field", arp, [](Frame& f) { f[12] = 0x00, f[13] = 0x2a; }, NETCAP_FRAME_ETHERTYPE},
      {"LLDP", arp, [](Frame& f) { f[12] = 0x88, f[13] = 0xcc; }, NETCAP_FRAME_ETHERTYPE},
      {"header only", arp, [](Frame& f) { f.resize(13); }, NETCAP_FRAME_SIZE},
      // IPv4 and TCP
      {"SYN from a foreign MAC", syn, [](Frame& f) { std::memcpy(&f[6], kOtherMac, 6); },
       NETCAP_FRAME_SOURCE_MAC},
      {"SYN from a spoofed source 8.8.8.8", syn, [](Frame& f) { SetIpv4(f, 26, 8, 8, 8, 8); },
       NETCAP_FRAME_SOURCE_IP},
      {"SYN from another LAN host", syn, [](Frame& f) { SetIpv4(f, 26, 192, 168, 77, 21); },
       NETCAP_FRAME_SOURCE_IP},
      {"SYN to a host beyond the gateway", syn, [](Frame& f) { SetIpv4(f, 30, 10, 77, 1, 10); },
       NETCAP_FRAME_DESTINATION},
      {"SYN to the subnet's broadcast address", syn, [](Frame& f) { SetIpv4(f, 30, 192, 168, 77, 255); },
       NETCAP_FRAME_DESTINATION},
      {"SYN to the subnet's network address", syn, [](Frame& f) { SetIpv4(f, 30, 192, 168, 77, 0); },
       NETCAP_FRAME_DESTINATION},
      {"SYN to a multicast address", syn, [](Frame& f) { SetIpv4(f, 30, 224, 0, 0, 251); },
       NETCAP_FRAME_DESTINATION},
      {"SYN to broadcast", syn, [](Frame& f) { std::memcpy(&f[0], kBroadcast, 6); }, NETCAP_FRAME_DESTINATION},
      {"SYN to a multicast MAC", syn, [](Frame& f) { f[0] = 0x01, f[1] = 0x00, f[2] = 0x5e; },
       NETCAP_FRAME_DESTINATION},
      {"SYN to the zero MAC", syn, [](Frame& f) { std::memset(&f[0], 0, 6); }, NETCAP_FRAME_DESTINATION},
      {"UDP", syn, [](Frame& f) { f[23] = 17; }, NETCAP_FRAME_PROTOCOL},
      {"ICMP", syn, [](Frame& f) { f[23] = 1; }, NETCAP_FRAME_PROTOCOL},
      {"large UDP", syn, [](Frame& f) { f[23] = 17, f.resize(1000, 0), SetIpTotal(f, 986); },
       NETCAP_FRAME_PROTOCOL},
      {"IPv4 header cut short", syn, [](Frame& f) { f.resize(30); }, NETCAP_FRAME_SIZE},
      {"TCP header cut short", syn, [](Frame& f) { f.resize(53); }, NETCAP_FRAME_SIZE},
      {"SYN with 10 bytes of data", syn, [](Frame& f) { f.resize(64, 'x'), SetIpTotal(f, 50); },
       NETCAP_FRAME_TCP_PAYLOAD},
      {"SYN with 4 bytes of IPv4 options", syn,
       [](Frame& f) { f.insert(f.begin() + 34, {0x01, 0x01, 0x01, 0x00}), f[14] = 0x46, SetIpTotal(f, 44); },
       NETCAP_FRAME_OPTIONS},
      {"SYN with an MSS option", syn,
       [](Frame& f) { f.insert(f.end(), {0x02, 0x04, 0x05, 0xb4}), f[46] = 0x60, SetIpTotal(f, 44); },
       NETCAP_FRAME_OPTIONS},
      {"TCP options beyond the packet", syn, [](Frame& f) { f[46] = 0x60; }, NETCAP_FRAME_OPTIONS},
      {"SYN ACK", syn, [](Frame& f) { f[47] = 0x12; }, NETCAP_FRAME_TCP_FLAGS},
      {"RST", syn, [](Frame& f) { f[47] = 0x04; }, NETCAP_FRAME_TCP_FLAGS},
      {"SYN FIN", syn, [](Frame& f) { f[47] = 0x03; }, NETCAP_FRAME_TCP_FLAGS},
      {"SYN with ECE and CWR", syn, [](Frame& f) { f[47] = 0xc2; }, NETCAP_FRAME_TCP_FLAGS},
      {"SYN with NS", syn, [](Frame& f) { f[46] = 0x51; }, NETCAP_FRAME_TCP_FLAGS},
      {"SYN with URG", syn, [](Frame& f) { f[47] = 0x22; }, NETCAP_FRAME_TCP_FLAGS},
      {"SYN with an ACK number", syn, [](Frame& f) { f[45] = 1; }, NETCAP_FRAME_TCP_FLAGS},
      {"SYN with an urgent pointer", syn, [](Frame& f) { f[53] = 1; }, NETCAP_FRAME_TCP_FLAGS},
      {"no flags", syn, [](Frame& f) { f[47] = 0x00; }, NETCAP_FRAME_TCP_FLAGS},
      {"first fragment", syn, [](Frame& f) { f[20] = 0x20; }, NETCAP_FRAME_IPV4},
      {"later fragment", syn, [](Frame& f) { f[21] = 0x01; }, NETCAP_FRAME_IPV4},
      {"don't fragment", syn, [](Frame& f) { f[20] = 0x40; }, NETCAP_FRAME_IPV4},
      {"a type of service", syn, [](Frame& f) { f[15] = 0x03; }, NETCAP_FRAME_IPV4},
      {"IP version 6 header", syn, [](Frame& f) { f[14] = 0x65; }, NETCAP_FRAME_IPV4},
      {"IPv4 header of 16 bytes", syn, [](Frame& f) { f[14] = 0x44; }, NETCAP_FRAME_IPV4},
      {"IPv4 length beyond the frame", syn, [](Frame& f) { SetIpTotal(f, 60); }, NETCAP_FRAME_IPV4},
      {"IPv4 length below the headers", syn, [](Frame& f) { SetIpTotal(f, 39); }, NETCAP_FRAME_IPV4},
      {"bytes after the packet beyond padding", syn, [](Frame& f) { f.resize(70, 0); }, NETCAP_FRAME_SIZE},
      {"padding that carries data", syn, [](Frame& f) { f.resize(60, 'x'); }, NETCAP_FRAME_SIZE},
      {"TCP header of 16 bytes", syn, [](Frame& f) { f[46] = 0x40; }, NETCAP_FRAME_IPV4},
  };
  for (const Case& c : cases) {
    Frame f = c.base(0);
    c.change(f);
    EXPECT_EQ(Check(f), c.expected) << c.what << ": got " << NetcapVerdictName(Check(f));
  }
  const NetcapInterfaceFacts facts = OwnFacts();
  EXPECT_EQ(NetcapCheckFrame(nullptr, 42, &facts), NETCAP_FRAME_SIZE);
  NetcapInterfaceFacts none = facts;
  none.ipv4Count = 0;  // an interface without IPv4: nothing may be sent
  EXPECT_EQ(NetcapCheckFrame(SurveyArp().data(), 42, &none), NETCAP_FRAME_SOURCE_IP);
}

TEST(NetcapFrames, SubnetHostsAreTheHostsOfTheInterfacesPrefixes) {
  NetcapInterfaceFacts facts = OwnFacts();
  facts.ipv4[2] = {0xAC100001, 31};  // 172.16.0.1/31: both addresses are hosts
  facts.ipv4[3] = {0xC0A80101, 32};  // 192.168.1.1/32: only itself
  facts.ipv4Count = 4;
  const struct {
    uint32_t address;
    bool host;
  } cases[] = {
      {0xC0A84D01, true},  {0xC0A84DFE, true},  {0xC0A84D00, false}, {0xC0A84DFF, false},
      {0xC0A84E01, false}, {0x0A01FFFE, true},  {0x0A02FFFE, false}, {0xAC100000, true},
      {0xAC100001, true},  {0xAC100002, false}, {0xC0A80101, true},  {0xC0A80102, false},
      {0xE00000FB, false}, {0x7F000001, false}, {0x00000000, false}, {0xFFFFFFFF, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetcapIsSubnetHost(&facts, c.address), c.host) << std::hex << c.address;
  }
  EXPECT_TRUE(NetcapIsOwnAddress(&facts, 0x0A010203));
  EXPECT_FALSE(NetcapIsOwnAddress(&facts, 0x0A010204));
  EXPECT_FALSE(NetcapIsOwnAddress(nullptr, 0x0A010203));
}

TEST(NetcapInterface, NamesThatArePathsOptionsOrOddAreRefused) {
  const struct {
    std::string name;
    NetcapInterfaceCheck expected;
  } cases[] = {
      {"eth0", NETCAP_IF_OK},
      {"enp0s31f6", NETCAP_IF_OK},
      {"br-lan.10", NETCAP_IF_OK},
      {"eth0:1", NETCAP_IF_OK},
      {"veth_a", NETCAP_IF_OK},
      {std::string(15, 'e'), NETCAP_IF_OK},
      {std::string(16, 'e'), NETCAP_IF_BAD_NAME},
      {std::string(300, 'e'), NETCAP_IF_BAD_NAME},
      {"", NETCAP_IF_BAD_NAME},
      {"../x", NETCAP_IF_BAD_NAME},
      {"..", NETCAP_IF_BAD_NAME},
      {".", NETCAP_IF_BAD_NAME},
      {"a/b", NETCAP_IF_BAD_NAME},
      {"/dev/null", NETCAP_IF_BAD_NAME},
      {"-i", NETCAP_IF_BAD_NAME},
      {"--interface", NETCAP_IF_BAD_NAME},
      {"eth 0", NETCAP_IF_BAD_NAME},
      {"eth0\n", NETCAP_IF_BAD_NAME},
      {"eth0;id", NETCAP_IF_BAD_NAME},
      {"eth\xc3\xa4", NETCAP_IF_BAD_NAME},
      {"lo", NETCAP_IF_LOOPBACK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetcapCheckInterfaceName(c.name.c_str()), c.expected) << "'" << c.name << "'";
  }
  EXPECT_EQ(NetcapCheckInterfaceName(nullptr), NETCAP_IF_BAD_NAME);
}

// A small /sys/class/net of its own: what the kernel says about each interface.
class NetcapSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/netcap_sysfs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Add("eth0", "1\n", "02:11:22:33:44:55\n");
    Add("lo", "772\n", "00:00:00:00:00:00\n");
    Add("tun0", "65534\n", "");
    Add("odd0", "11\n", "02:11:22:33:44:55\n");
    Add("zero0", "1\n", "00:00:00:00:00:00\n");
    Add("short0", "1\n", "02:11:22:33:44\n");
    Add("dash0", "1\n", "02-11-22-33-44-55\n");
    Add("upper0", "1\n", "0A:BB:CC:DD:EE:FF");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Add(const std::string& name, const std::string& type, const std::string& address) {
    std::string d = dir_ + "/" + name;
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    std::ofstream(d + "/type") << type;
    std::ofstream(d + "/address") << address;
  }

  std::string dir_;
};

TEST_F(NetcapSysfs, OnlyAnExistingEthernetInterfaceIsUsable) {
  const char* d = dir_.c_str();
  EXPECT_EQ(NetcapCheckInterface("eth0", d), NETCAP_IF_OK);
  EXPECT_EQ(NetcapCheckInterface("lo", d), NETCAP_IF_LOOPBACK);
  EXPECT_EQ(NetcapCheckInterface("tun0", d), NETCAP_IF_NOT_ETHERNET);
  EXPECT_EQ(NetcapCheckInterface("odd0", d), NETCAP_IF_NOT_ETHERNET);
  EXPECT_EQ(NetcapCheckInterface("nosuch0", d), NETCAP_IF_ABSENT);
  // A path never reaches the file system: "../<dir>/eth0" would exist.
  std::string escape = "../" + dir_.substr(dir_.rfind('/') + 1) + "/eth0";
  EXPECT_EQ(NetcapCheckInterface(escape.c_str(), d), NETCAP_IF_BAD_NAME);
}

TEST_F(NetcapSysfs, TheMacIsReadStrictly) {
  const char* d = dir_.c_str();
  uint8_t mac[6] = {};
  ASSERT_TRUE(NetcapReadInterfaceMac("eth0", d, mac));
  EXPECT_EQ(std::memcmp(mac, kOwnMac, 6), 0);
  ASSERT_TRUE(NetcapReadInterfaceMac("upper0", d, mac));
  EXPECT_EQ(mac[0], 0x0a);
  EXPECT_EQ(mac[5], 0xff);
  for (const char* bad : {"zero0", "short0", "dash0", "tun0", "nosuch0", "../eth0"}) {
    EXPECT_FALSE(NetcapReadInterfaceMac(bad, d, mac)) << bad;
  }
}
