// Addresses: the parser's odd cases, text forms, equality and the IPv4 network
// helpers with their IPv6 refusals.
#include "dis/base/net_addr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dis/base/mac_addr.h"
#include "dis/base/net_util.h"
#include "log_capture.h"
#include "support/test_net.h"

namespace {


std::string TextOf(const TNetAddr& addr) {
  TString* s = TNetAddr_MakeString(&addr);
  std::string text = s != nullptr ? s->data : "<null>";
  if (s != nullptr) TString_Delete(s);
  return text;
}

// Parses `text` and returns its text form, or "fail".
std::string Parse(const std::string& text) {
  TNetAddr addr{};
  if (!kex_net_parse_ipaddr(text.data(), static_cast<int32_t>(text.size()), &addr)) return "fail";
  return TextOf(addr);
}

TEST(NetAddrParse, OddCases) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"192.168.0.1", "192.168.0.1"},
      {"192.168.0.", "fail"},           // empty remainder
      {"192.168.0", "fail"},            // only two dots
      {"", "fail"},
      {"1.2.3.300", "1.2.3.44"},        // low 8 bits
      {"1.2.3.4.5", "1.2.3.4"},         // remainder "4.5" converts to 4
      {"..1.2", "0.0.1.2"},             // empty pieces convert to 0
      {"fe80::1", "fe80:0000:0000:0000:0000:0000:0000:0001"},
      {"[fe80::1]", "fe80:0000:0000:0000:0000:0000:0000:0001"},
      {"::1", "0000:0000:0000:0000:0000:0000:0000:0001"},
      {"2001:db8:0:0:1:0:0:1", "2001:0db8:0000:0000:0001:0000:0000:0001"},
      {"2001:DB8::ff00:42:8329", "2001:0db8:0000:0000:0000:ff00:0042:8329"},
      {"1:2:3:4:5:6:7:8:9", "0001:0002:0003:0004:0005:0006:0007:0008"},
      {"12345::1", "2345:0000:0000:0000:0000:0000:0000:0001"},  // low 16 bits
      {"fe80::1%4", "fail"},            // "%" is neither hex nor ":"
      {"::ffff:1.2.3.4", "fail"},       // "." not allowed in IPv6 text
      {"1:2:3", "fail"},                // no gap and fewer than 8 groups
      {"[]", "fail"},
      {"host.example", "fail"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(NetAddrParse, LengthBoundsTheText) {
  const char text[] = "10.1.2.3999";
  TNetAddr addr{};
  ASSERT_TRUE(kex_net_parse_ipaddr(text, 8, &addr));
  EXPECT_EQ(TextOf(addr), "10.1.2.3");
  EXPECT_EQ(addr.type, 4);
  for (int i = 4; i < 16; ++i) EXPECT_EQ(addr.address[i], 0) << i;
}

TEST(NetAddr, ConstructorsAndLogLines) {
  LogCapture log;
  TNetAddr* a = NetAddr_NewCS("192.168.1.10");
  ASSERT_NE(a, nullptr);
  TNetAddr* copy = NetAddr_NewCP(a);
  EXPECT_EQ(TNetAddr_IsEqual(a, copy), 1);
  TNetAddr_Delete(copy);
  TNetAddr_Delete(a);
  EXPECT_EQ(NetAddr_NewCS("192.168.0"), nullptr);
  EXPECT_EQ(NetAddr_NewCS(""), nullptr);
  TNetAddr bad{};
  bad.type = 5;
  EXPECT_EQ(NetAddr_New(&bad), nullptr);
  EXPECT_EQ(TNetAddr_MakeString(&bad), nullptr);
  EXPECT_EQ(TNetAddr_IsEqualIP(nullptr, &bad), 0);
  EXPECT_TRUE(log.Has("ERROR", "NetAddr_NewSS", "kex_net_parse_ipaddr"));
  EXPECT_TRUE(log.Has("WARN", "NetAddr_NewSS", "Invalid argument."));
  EXPECT_TRUE(log.Has("WARN", "TNetAddr_Initialize", "Invalid IP address."));
  EXPECT_TRUE(log.Has("ERROR", "NetAddr_New", "Initialization failed."));
  EXPECT_TRUE(log.Has("WARN", "TNetAddr_MakeString", "Invalid IP address type."));
  EXPECT_TRUE(log.Has("ERROR", "TNetAddr_IsEqualIP", "Invalid argument."));
}

TEST(NetAddr, EqualityComparesTypeAndTheTypesBytes) {
  TNetAddr v4 = TestIpv4(192, 168, 1, 10);
  TNetAddr v6{};
  v6.type = KEX_NETADDR_IPV6;
  memcpy(v6.address, v4.address, 16);
  EXPECT_EQ(TNetAddr_IsEqual(&v4, &v6), 0);
  TNetAddr other = v4;
  other.address[8] = 1;  // beyond the IPv4 bytes: ignored
  EXPECT_EQ(TNetAddr_IsEqualIP(&v4, &other), 1);
  TNetAddr v6b = v6;
  v6b.address[15] = 9;
  EXPECT_EQ(TNetAddr_IsEqual(&v6, &v6b), 0);
}

TEST(MacAddr, TextFormAndCopies) {
  const uint8_t bytes[6] = {0x02, 0xAB, 0x00, 0x10, 0xff, 0x7};
  TString* text = DisNetUtil_MakeMacAddrString(bytes);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->data, "02:ab:00:10:ff:07");
  TString_Delete(text);
  TMacAddr* mac = MacAddr_New(bytes);
  uint8_t back[6] = {};
  EXPECT_EQ(TMacAddr_GetAddr(mac, back), KEX_E_OK);
  EXPECT_EQ(memcmp(back, bytes, 6), 0);
  EXPECT_EQ(TMacAddr_GetAddr(nullptr, back), KEX_E_INVAL);
  TMacAddr_Delete(mac);
}

TEST(DisNetUtil, IPv4Calculations) {
  TNetAddr addr = TestIpv4(192, 168, 1, 10);
  uint32_t value = 0;
  EXPECT_EQ(DisNetUtil_NetAddrToValue0(&addr, &value), KEX_E_OK);
  EXPECT_EQ(value, 0xC0A8010Au);
  EXPECT_EQ(DisNetUtil_NetAddrToValue1(&addr, &value), KEX_E_OK);

  TNetAddr net{};
  TNetAddr mask = TestIpv4(255, 255, 255, 0);
  ASSERT_EQ(DisNetUtil_MakeNetworkAddr0(&addr, &mask, &net), KEX_E_OK);
  EXPECT_EQ(TextOf(net), "192.168.1.0");
  ASSERT_EQ(DisNetUtil_MakeNetworkAddr1(&addr, &mask, &net), KEX_E_OK);

  struct Prefix {
    TNetAddr mask;
    int32_t bits;
  };
  const Prefix prefixes[] = {{TestIpv4(255, 255, 255, 0), 24}, {TestIpv4(255, 255, 255, 255), 32},
                             {TestIpv4(255, 0, 255, 0), 8},    {TestIpv4(0, 0, 0, 0), 0},
                             {TestIpv4(255, 255, 254, 0), 23}};
  for (const Prefix& p : prefixes) {
    int32_t bits = -1;
    EXPECT_EQ(DisNetUtil_MakeNetworkAddrPrefix0(&p.mask, &bits), KEX_E_OK);
    EXPECT_EQ(bits, p.bits);
    EXPECT_EQ(DisNetUtil_MakeNetworkAddrPrefix1(&p.mask, &bits), KEX_E_OK);
    EXPECT_EQ(bits, p.bits);
  }

  bool in = false;
  TNetAddr inside = TestIpv4(192, 168, 1, 200), outside = TestIpv4(192, 168, 2, 1);
  EXPECT_EQ(DisNetUtil_IsInNetSegument0(&net, &mask, &inside, &in), KEX_E_OK);
  EXPECT_TRUE(in);
  EXPECT_EQ(DisNetUtil_IsInNetSegument0(&net, &mask, &outside, &in), KEX_E_OK);
  EXPECT_FALSE(in);
}

TEST(DisNetUtil, NonIPv4IsRefused) {
  LogCapture log;
  TNetAddr v6{};
  ASSERT_TRUE(kex_net_parse_ipaddr("fe80::1", 7, &v6));
  TNetAddr v4 = TestIpv4(10, 0, 0, 1), mask = TestIpv4(255, 0, 0, 0), out{};
  uint32_t value = 0;
  EXPECT_EQ(DisNetUtil_NetAddrToValue0(&v6, &value), -1);
  EXPECT_EQ(DisNetUtil_MakeNetworkAddr0(&v6, &mask, &out), -1);
  int32_t bits = 77;
  EXPECT_EQ(DisNetUtil_MakeNetworkAddrPrefix0(&v6, &bits), KEX_E_NOTSUPPORTED);
  TNetAddr bad{};
  EXPECT_EQ(DisNetUtil_MakeNetworkAddrPrefix0(&bad, &bits), KEX_E_INVAL);
  EXPECT_EQ(DisNetUtil_MakeNetworkAddrPrefix0(nullptr, &bits), KEX_E_INVAL);
  EXPECT_EQ(bits, 77);
  bool flag = true;
  EXPECT_EQ(DisNetUtil_IsInNetSegument0(&v4, &mask, &v6, &flag), KEX_E_GENERIC);
  EXPECT_TRUE(flag);  // untouched
  EXPECT_TRUE(log.Has("ERROR", "DisNetUtil_NetAddrToValue0", "supported IPv4 only."));
  EXPECT_TRUE(log.Has("ERROR", "DisNetUtil_MakeNetworkAddr0", "Supported IPv4 only."));
  EXPECT_TRUE(log.Has("WARN", "DisNetUtil_MakeNetworkAddrPrefix0", "invalid address type."));
  EXPECT_TRUE(log.Has("WARN", "DisNetUtil_MakeNetworkAddrPrefix0", "invalid argument."));
  EXPECT_TRUE(log.Has("ERROR", "DisNetUtil_IsInNetSegument0", "DisNetUtil_NetAddrToValue0"));
  TString* text = DisNetUtil_MakeNetAddrString(&v6);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->data, "fe80:0000:0000:0000:0000:0000:0000:0001");
  TString_Delete(text);
}

}  // namespace
