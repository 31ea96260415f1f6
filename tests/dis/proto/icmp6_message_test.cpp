// The ICMPv6 reader on frames captured in the household lab (a router
// advertisement, a neighbour solicitation and advertisement, an echo reply to
// the all-nodes echo), damaged copies of them, and the neighbour each reveals.
#include "dis/proto/icmp6_message.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream in(std::string(VELA_TEST_DATA_DIR) + "/dis/proto/fixtures/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const TNetAddr& addr) {
  char text[INET6_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET6, addr.address, text, sizeof text);
  return text;
}

std::string MacText(const uint8_t* mac) {
  char text[18];
  snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

TNetAddr Addr(const char* text) {
  TNetAddr addr{};
  kex_net_parse_ipaddr(text, static_cast<int32_t>(strlen(text)), &addr);
  return addr;
}

KEX_RESULT Read(const std::vector<uint8_t>& frame, TIcmp6Message* out) {
  return Icmp6Message_ReadFrame(frame.data(), static_cast<int32_t>(frame.size()), out);
}

// "MAC ADDRESS" of the neighbour a frame reveals, or "none".
std::string Neighbor(const std::vector<uint8_t>& frame) {
  TIcmp6Message m{};
  if (Read(frame, &m) != KEX_E_OK) return "unread";
  uint8_t mac[6];
  TNetAddr addr{};
  if (!Icmp6Message_Neighbor(&m, mac, &addr)) return "none";
  return MacText(mac) + " " + Text(addr);
}

// Offsets in an Ethernet frame carrying IPv6 and a neighbour message.
enum : size_t {
  kPayloadLength = 18, kHopLimit = 21, kSource = 22, kType = 54, kCode = 55,
  kNaFlags = 58, kTarget = 62, kOptionLength = 79, kOptionMac = 80,
};

TEST(Icmp6MessageTest, CapturedFramesAndTheNeighboursTheyReveal) {
  const struct {
    const char* fixture;
    uint8_t type;
    bool linkAddr;
    const char* neighbor;
  } kCases[] = {
      {"icmp6_router_advert.bin", KEX_ICMP6_ROUTER_ADVERT, true, "98:9b:cb:77:00:01 fe80::9a9b:cbff:fe77:1"},
      {"icmp6_neighbor_solicit.bin", KEX_ICMP6_NEIGHBOR_SOLICIT, true, "7c:d9:5c:77:00:1f fe80::7ed9:5cff:fe77:1f"},
      {"icmp6_neighbor_advert.bin", KEX_ICMP6_NEIGHBOR_ADVERT, true,
       "7c:d9:5c:77:00:1f 2001:db8:77:1:7ed9:5cff:fe77:1f"},
      {"icmp6_echo_reply.bin", KEX_ICMP6_ECHO_REPLY, false, "7c:d9:5c:77:00:1f 2001:db8:77:1:7ed9:5cff:fe77:1f"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    const std::vector<uint8_t> frame = Fixture(c.fixture);
    ASSERT_FALSE(frame.empty());
    TIcmp6Message m{};
    ASSERT_EQ(Read(frame, &m), KEX_E_OK);
    EXPECT_EQ(m.type, c.type);
    EXPECT_EQ(m.hasLinkAddr, c.linkAddr);
    EXPECT_EQ(Neighbor(frame), c.neighbor);
  }
  TIcmp6Message advert{};
  ASSERT_EQ(Read(Fixture("icmp6_neighbor_advert.bin"), &advert), KEX_E_OK);
  EXPECT_EQ(Text(advert.target), "2001:db8:77:1:7ed9:5cff:fe77:1f");
  EXPECT_NE(advert.flags & KEX_ICMP6_NA_OVERRIDE, 0);
}

// Every truncation of a frame is refused or ignored, never read past its end.
TEST(Icmp6MessageTest, TruncatedFramesAreNeverRead) {
  for (const char* name : {"icmp6_router_advert.bin", "icmp6_neighbor_advert.bin", "icmp6_echo_reply.bin"}) {
    const std::vector<uint8_t> whole = Fixture(name);
    for (size_t length = 0; length < whole.size(); ++length) {
      // A copy of exactly `length` bytes, so that a sanitizer sees any read beyond it.
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      TIcmp6Message m{};
      EXPECT_NE(Icmp6Message_ReadFrame(cut.data(), static_cast<int32_t>(cut.size()), &m), KEX_E_OK)
          << name << " cut to " << length;
    }
  }
}

TEST(Icmp6MessageTest, DamagedAndUnwantedFrames) {
  const std::vector<uint8_t> advert = Fixture("icmp6_neighbor_advert.bin");
  const std::vector<uint8_t> solicit = Fixture("icmp6_neighbor_solicit.bin");
  const struct {
    const char* what;
    const std::vector<uint8_t>* base;
    size_t at;
    uint8_t value;
    KEX_RESULT read;
  } kCases[] = {
      {"payload length beyond the frame", &advert, kPayloadLength + 1, 0xFF, KEX_E_INVAL},
      {"payload shorter than the ICMPv6 header", &advert, kPayloadLength + 1, 2, KEX_E_INVAL},
      {"advertisement shorter than its body", &advert, kPayloadLength + 1, 20, KEX_E_INVAL},
      {"hop limit below 255 (not from the link)", &solicit, kHopLimit, 64, KEX_E_INVAL},
      {"code other than 0", &advert, kCode, 1, KEX_E_INVAL},
      {"option of length 0", &advert, kOptionLength, 0, KEX_E_INVAL},
      {"option longer than the message", &advert, kOptionLength, 2, KEX_E_INVAL},
      {"a type not read (destination unreachable)", &advert, kType, 1, KEX_E_IGNORED},
      {"UDP, not ICMPv6", &advert, 20, 17, KEX_E_IGNORED},
      {"another ethertype", &advert, 13, 0x00, KEX_E_IGNORED},
      {"IP version 4 inside an IPv6 frame", &advert, 14, 0x45, KEX_E_INVAL},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> frame = *c.base;
    frame[c.at] = c.value;
    TIcmp6Message m{};
    EXPECT_EQ(Read(frame, &m), c.read) << c.what;
  }
}

TEST(Icmp6MessageTest, WhoIsRevealedAndWhoIsNot) {
  const std::vector<uint8_t> advert = Fixture("icmp6_neighbor_advert.bin");
  const std::vector<uint8_t> solicit = Fixture("icmp6_neighbor_solicit.bin");
  std::vector<uint8_t> frame = advert;
  frame[kNaFlags] &= static_cast<uint8_t>(~KEX_ICMP6_NA_OVERRIDE);  // a proxy's or an anycast answer
  EXPECT_EQ(Neighbor(frame), "none");

  frame = advert;
  frame[kOptionMac] = 0x01;  // a group address as the owner's MAC
  EXPECT_EQ(Neighbor(frame), "none");

  // A duplicate address check: from ::, without the source option (its place
  // taken by padding the frame keeps): the sender claims the target.
  frame = solicit;
  std::memset(&frame[kSource], 0, 16);
  frame[kPayloadLength + 1] = 24;
  frame.resize(14 + 40 + 24);
  const TNetAddr target = Addr("2001:db8:77:1:7ed9:5cff:fe77:1f");
  std::memcpy(&frame[kTarget], target.address, 16);
  EXPECT_EQ(Neighbor(frame), "7c:d9:5c:77:00:1f 2001:db8:77:1:7ed9:5cff:fe77:1f");
  frame[kTarget] = 0xFF;  // claiming a multicast address
  EXPECT_EQ(Neighbor(frame), "none");

  frame = Fixture("icmp6_echo_reply.bin");
  frame[kType] = KEX_ICMP6_ECHO_REQUEST;  // someone's echo, not an answer
  EXPECT_EQ(Neighbor(frame), "none");
}

TEST(Icmp6MessageTest, AddressKinds) {
  const struct {
    const char* addr;
    bool unicast, linkLocal, routable;
  } kCases[] = {
      {"2001:db8:77:1::1f", true, false, true}, {"fd12:3456::1", true, false, true},
      {"fe80::1", true, true, false},           {"ff02::1", false, false, false},
      {"::", false, false, false},              {"::1", false, false, false},
      {"::ffff:c0a8:4d01", false, false, false}, {"3fff::1", true, false, true},
  };
  for (const auto& c : kCases) {
    const TNetAddr addr = Addr(c.addr);
    ASSERT_EQ(addr.type, KEX_NETADDR_IPV6) << c.addr;
    EXPECT_EQ(KexIpv6_IsNeighborUnicast(&addr), c.unicast) << c.addr;
    EXPECT_EQ(KexIpv6_IsLinkLocal(&addr), c.linkLocal) << c.addr;
    EXPECT_EQ(KexIpv6_IsRoutable(&addr), c.routable) << c.addr;
  }
}

}  // namespace
