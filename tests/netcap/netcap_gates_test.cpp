// The helper's other gates: the send budget's token bucket, the kernel filter of
// what reaches the parent (compiled by libpcap and tried on the frames the
// survey listens to and on frames nobody asked for), and the reading of the
// interface's addresses from the kernel's netlink answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <pcap/pcap.h>

#include <cstring>
#include <string>
#include <vector>

#include "netcap/netcap_addresses.h"
#include "netcap/netcap_listen_filter.h"
#include "netcap/netcap_rate.h"
#include "own_interface_facts.h"

using namespace vela;

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kPeerMac[6] = {0x00, 0x11, 0x32, 0x77, 0x00, 0x14};
const uint8_t kOtherMac[6] = {0x02, 0x99, 0x99, 0x99, 0x99, 0x99};

void Put(Bytes& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
void Put16(Bytes& b, uint16_t v) { Put(b, {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); }
void PutIp(Bytes& b, const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  const auto* p = reinterpret_cast<const uint8_t*>(&a);
  b.insert(b.end(), p, p + 4);
}

Bytes Ethernet(const uint8_t* dst, uint16_t type) {
  Bytes b(dst, dst + 6);
  b.insert(b.end(), kPeerMac, kPeerMac + 6);
  Put16(b, type);
  return b;
}

// IPv4 with a UDP datagram or a TCP segment (flags), 8 bytes of content.
Bytes Ipv4(const uint8_t* dstMac, const char* src, const char* dst, uint8_t protocol, uint16_t sport,
           uint16_t dport, uint8_t tcpFlags = 0) {
  Bytes b = Ethernet(dstMac, 0x0800);
  const uint16_t l4 = protocol == 6 ? 20 : 8;
  Put(b, {0x45, 0});
  Put16(b, static_cast<uint16_t>(20 + l4 + 8));
  Put(b, {0, 1, 0, 0, 64, protocol, 0, 0});
  PutIp(b, src);
  PutIp(b, dst);
  Put16(b, sport);
  Put16(b, dport);
  if (protocol == 6) {
    Put(b, {0, 0, 0, 1, 0, 0, 0, 0, 0x50, tcpFlags, 4, 0, 0, 0, 0, 0});
  } else {
    Put16(b, 16);
    Put16(b, 0);
  }
  b.resize(b.size() + 8, 'x');
  return b;
}

Bytes Ipv6Udp(const uint8_t* dstMac, const char* dst, uint16_t dport, uint8_t next = 17) {
  Bytes b = Ethernet(dstMac, 0x86dd);
  Put(b, {0x60, 0, 0, 0, 0, 16, next, 255});
  in6_addr a{};
  inet_pton(AF_INET6, "fe80::1", &a);
  b.insert(b.end(), a.s6_addr, a.s6_addr + 16);
  inet_pton(AF_INET6, dst, &a);
  b.insert(b.end(), a.s6_addr, a.s6_addr + 16);
  Put16(b, 5353);
  Put16(b, dport);
  Put16(b, 16);
  Put16(b, 0);
  b.resize(b.size() + 8, 'x');
  return b;
}

// An ICMPv6 message of the given type (the bytes after its type are filler).
Bytes Icmp6(const uint8_t* dstMac, const char* dst, uint8_t type) {
  Bytes b = Ipv6Udp(dstMac, dst, 0, 58);
  b[14 + 40] = type;
  return b;
}

Bytes Arp(uint16_t op, const char* sender, const char* target) {
  const uint8_t broadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  Bytes b = Ethernet(op == 1 ? broadcast : kOtherMac, 0x0806);
  Put(b, {0, 1, 8, 0, 6, 4});
  Put16(b, op);
  b.insert(b.end(), kPeerMac, kPeerMac + 6);
  PutIp(b, sender);
  b.insert(b.end(), 6, 0);
  PutIp(b, target);
  return b;
}

}  // namespace

TEST(NetcapBudget, ABurstThenTheSustainedRateAndNothingQueued) {
  NetcapTokenBucket bucket = NetcapBucketMake(500, 64);
  int64_t now = 1000000;
  int taken = 0;
  while (NetcapBucketTake(&bucket, now)) ++taken;
  EXPECT_EQ(taken, 64) << "the burst";
  EXPECT_FALSE(NetcapBucketTake(&bucket, now + 1999)) << "one token takes 2 ms at 500/s";
  EXPECT_TRUE(NetcapBucketTake(&bucket, now + 2000));
  // One second at the survey's own pace (200/s, every 5 ms) is never refused.
  now += 10000000;
  bucket = NetcapBucketMake(500, 64);
  int refused = 0;
  for (int i = 0; i < 2000; ++i) refused += NetcapBucketTake(&bucket, now + i * 5000) ? 0 : 1;
  EXPECT_EQ(refused, 0);
  // A flood of 5000 in 10 ms gets the burst and what 10 ms refill, no more.
  bucket = NetcapBucketMake(500, 64);
  taken = 0;
  for (int i = 0; i <= 5000; ++i) taken += NetcapBucketTake(&bucket, now + i * 2) ? 1 : 0;
  EXPECT_EQ(taken, 64 + 5);
  // A long pause fills no more than the burst; a clock that goes back adds nothing.
  EXPECT_TRUE(NetcapBucketTake(&bucket, now + 3600LL * 1000000 * 24 * 365));
  taken = 1;
  while (NetcapBucketTake(&bucket, now)) ++taken;
  EXPECT_EQ(taken, 64);
}

TEST(NetcapListen, TheKernelFilterPassesWhatTheSurveyListensToAndNothingElse) {
  const NetcapInterfaceFacts facts = OwnFacts();
  char text[1024];
  ASSERT_GT(NetcapListenFilter(&facts, text, sizeof text), 0u);
  EXPECT_EQ(NetcapListenFilter(&facts, text, 40), 0u) << "too small a buffer";
  pcap_t* dead = pcap_open_dead(DLT_EN10MB, 2048);
  ASSERT_NE(dead, nullptr);
  bpf_program program{};
  ASSERT_EQ(pcap_compile(dead, &program, text, 1, PCAP_NETMASK_UNKNOWN), 0) << pcap_geterr(dead) << ": " << text;

  const uint8_t bcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  const uint8_t mdns4[6] = {0x01, 0x00, 0x5e, 0x00, 0x00, 0xfb};
  const uint8_t mdns6[6] = {0x33, 0x33, 0x00, 0x00, 0x00, 0xfb};
  const uint8_t ssdp[6] = {0x01, 0x00, 0x5e, 0x7f, 0xff, 0xfa};
  const struct {
    const char* what;
    Bytes frame;
    bool passes;
  } cases[] = {
      {"an ARP request of another host", Arp(1, "192.168.77.20", "192.168.77.1"), true},
      {"an ARP reply to the sweep", Arp(2, "192.168.77.25", "192.168.77.10"), true},
      {"DHCP discover", Ipv4(bcast, "0.0.0.0", "255.255.255.255", 17, 68, 67), true},
      {"DHCP offer to another host's MAC", Ipv4(kOtherMac, "192.168.77.1", "192.168.77.150", 17, 67, 68), true},
      {"NetBIOS name query", Ipv4(bcast, "192.168.77.20", "192.168.77.255", 17, 137, 137), true},
      {"NetBIOS browser announcement", Ipv4(bcast, "192.168.77.20", "192.168.77.255", 17, 138, 138), true},
      {"SSDP NOTIFY", Ipv4(ssdp, "192.168.77.1", "239.255.255.250", 17, 1900, 1900), true},
      {"SSDP over IPv6", Ipv6Udp(mdns6, "ff02::c", 1900), true},
      {"mDNS over IPv4", Ipv4(mdns4, "192.168.77.30", "224.0.0.251", 17, 5353, 5353), true},
      {"mDNS over IPv6", Ipv6Udp(mdns6, "ff02::fb", 5353), true},
      {"WS-Discovery Hello", Ipv4(mdns4, "192.168.77.40", "239.255.255.250", 17, 3702, 3702), true},
      {"SYN ACK to the survey", Ipv4(kOwnMac, "192.168.77.20", "192.168.77.10", 6, 445, 40000, 0x12), true},
      {"RST ACK to the survey", Ipv4(kOwnMac, "192.168.77.20", "192.168.77.10", 6, 23, 40000, 0x14), true},
      {"SYN ACK to the second address", Ipv4(kOwnMac, "10.1.9.9", "10.1.2.3", 6, 80, 40000, 0x12), true},
      {"UDP to port 9999", Ipv4(bcast, "192.168.77.20", "192.168.77.255", 17, 9999, 9999), false},
      {"DNS answer", Ipv4(kOwnMac, "192.168.77.1", "192.168.77.10", 17, 53, 40000), false},
      {"TCP data to the survey", Ipv4(kOwnMac, "192.168.77.20", "192.168.77.10", 6, 445, 40000, 0x18), false},
      {"SYN ACK between two other hosts", Ipv4(kOtherMac, "192.168.77.20", "192.168.77.21", 6, 80, 40000, 0x12),
       false},
      {"TCP to port 67", Ipv4(kOtherMac, "192.168.77.20", "192.168.77.21", 6, 40000, 67, 0x18), false},
      {"ICMP echo", Ipv4(kOwnMac, "192.168.77.20", "192.168.77.10", 1, 0x0800, 0), false},
      {"IPv6 neighbour solicitation", Icmp6(mdns6, "ff02::1:ff00:1", 135), true},
      {"IPv6 router advertisement", Icmp6(mdns6, "ff02::1", 134), true},
      {"ICMPv6 echo reply to the survey", Icmp6(kOwnMac, "fe80::a", 129), true},
      {"ICMPv6 echo request of another host", Icmp6(mdns6, "ff02::1", 128), false},
      {"ICMPv6 destination unreachable", Icmp6(kOwnMac, "fe80::a", 1), false},
      {"multicast listener report", Icmp6(mdns6, "ff02::16", 143), false},
  };
  for (const auto& c : cases) {
    pcap_pkthdr header{};
    header.caplen = header.len = static_cast<bpf_u_int32>(c.frame.size());
    EXPECT_EQ(pcap_offline_filter(&program, &header, c.frame.data()) != 0, c.passes) << c.what;
  }
  pcap_freecode(&program);

  // Without an IPv4 address there is no answer to wait for: the TCP part goes.
  NetcapInterfaceFacts none = facts;
  none.ipv4Count = 0;
  ASSERT_GT(NetcapListenFilter(&none, text, sizeof text), 0u);
  EXPECT_EQ(std::string(text).find("tcp"), std::string::npos) << text;
  ASSERT_EQ(pcap_compile(dead, &program, text, 1, PCAP_NETMASK_UNKNOWN), 0) << text;
  pcap_freecode(&program);
  pcap_close(dead);
}

namespace {

// One RTM_NEWADDR message: family, prefix, interface index and attributes.
void AddAddress(Bytes& dump, uint8_t family, uint8_t prefix, uint32_t index,
                std::vector<std::pair<uint16_t, Bytes>> attributes) {
  Bytes body = {family, prefix, 0, 0};
  body.resize(8);
  std::memcpy(&body[4], &index, 4);
  for (auto& [type, value] : attributes) {
    const uint16_t length = static_cast<uint16_t>(4 + value.size());
    const size_t at = body.size();
    body.resize(at + ((length + 3) & ~3u));
    std::memcpy(&body[at], &length, 2);
    std::memcpy(&body[at + 2], &type, 2);
    std::memcpy(&body[at + 4], value.data(), value.size());
  }
  nlmsghdr header{};
  header.nlmsg_len = static_cast<uint32_t>(sizeof header + body.size());
  header.nlmsg_type = RTM_NEWADDR;
  const auto* h = reinterpret_cast<const uint8_t*>(&header);
  dump.insert(dump.end(), h, h + sizeof header);
  dump.insert(dump.end(), body.begin(), body.end());
}

void AddDone(Bytes& dump) {
  nlmsghdr header{};
  header.nlmsg_len = sizeof header + 4;
  header.nlmsg_type = NLMSG_DONE;
  const auto* h = reinterpret_cast<const uint8_t*>(&header);
  dump.insert(dump.end(), h, h + sizeof header);
  dump.resize(dump.size() + 4);
}

}  // namespace

TEST(NetcapAddresses, TheInterfacesOwnAddressesAreReadFromTheDump) {
  Bytes dump;
  AddAddress(dump, AF_INET, 24, 2, {{IFA_ADDRESS, {192, 168, 77, 10}}, {IFA_LOCAL, {192, 168, 77, 10}}});
  AddAddress(dump, AF_INET, 16, 2, {{IFA_LABEL, {'e', 't', 'h', '0', ':', '1', 0}}, {IFA_LOCAL, {10, 1, 2, 3}}});
  AddAddress(dump, AF_INET, 8, 1, {{IFA_LOCAL, {127, 0, 0, 1}}});  // another interface
  // A point-to-point address: IFA_ADDRESS is the peer's, IFA_LOCAL ours.
  AddAddress(dump, AF_INET, 32, 2, {{IFA_ADDRESS, {172, 16, 0, 2}}, {IFA_LOCAL, {172, 16, 0, 1}}});
  AddDone(dump);
  NetcapInterfaceFacts facts;
  bool done = false;
  ASSERT_TRUE(NetcapParseAddressDump(dump.data(), dump.size(), 2, &facts, &done));
  EXPECT_TRUE(done);
  ASSERT_EQ(facts.ipv4Count, 3u);
  EXPECT_EQ(facts.ipv4[0].address, 0xC0A84D0Au);
  EXPECT_EQ(facts.ipv4[0].prefix, 24);
  EXPECT_EQ(facts.ipv4[1].address, 0x0A010203u);
  EXPECT_EQ(facts.ipv4[2].address, 0xAC100001u);

  // Every cut of the dump is read safely: whole messages or a refusal.
  for (size_t cut = 0; cut < dump.size(); ++cut) {
    NetcapInterfaceFacts partial;
    done = false;
    NetcapParseAddressDump(dump.data(), cut, 2, &partial, &done);
    EXPECT_FALSE(done) << cut;
  }
  Bytes bad = dump;
  bad[16 + 8] = 200;  // the first attribute claims more than its message holds
  EXPECT_FALSE(NetcapParseAddressDump(bad.data(), bad.size(), 2, &facts, &done));
}

TEST(NetcapAddresses, TheLoopbackInterfacesAddressIsReadFromTheKernel) {
  NetcapInterfaceFacts facts;
  char why[256] = "";
  ASSERT_TRUE(NetcapReadInterfaceAddresses("lo", &facts, why, sizeof why)) << why;
  ASSERT_GE(facts.ipv4Count, 1u);
  EXPECT_EQ(facts.ipv4[0].address, 0x7F000001u);
  EXPECT_EQ(facts.ipv4[0].prefix, 8);
  EXPECT_FALSE(NetcapReadInterfaceAddresses("nosuch0", &facts, why, sizeof why));
}
