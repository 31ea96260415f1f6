// vela-discover's facts: device texts are safe on a terminal, SNMP octet strings
// show as text when they are text, well-known objects get their names; options.
#include "cli/cli_discover_facts.h"

#include <gtest/gtest.h>

#include "cli/cli_discover_options.h"
#include "dis/base/peer_init.h"
#include "dis/mgr/dis_data_all.h"
#include "dis/proto/snmp_mib_info.h"

namespace vela {
namespace {

TEST(DiscoverFactsTest, DeviceTextsAreSafeOnATerminal) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Living Room TV", "Living Room TV"},
      {"\x1b[2Jcleared", "\\x1b[2Jcleared"},             // an escape sequence never reaches the terminal
      {"line\r\nnext", "line\\x0d\\x0anext"},
      {"\xe5\xae\xb6\xe5\xba\xad", "\xe5\xae\xb6\xe5\xba\xad"},  // valid UTF-8 passes
      {"\x83\x65\x83\x58\x83\x67", "\\x83e\\x83X\\x83g"},  // Shift_JIS bytes are not UTF-8
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                // a surrogate is not UTF-8 either
      {"\xe5\xae", "\\xe5\\xae"},                         // nor a cut sequence
  };
  for (const Case& c : cases) EXPECT_EQ(SafeDeviceText(c.in.data(), c.in.size()), c.out) << c.in;
  EXPECT_EQ(SafeDeviceText("abcdef", 6, 3), "abc...");
}

TEST(DiscoverFactsTest, SnmpValuesAndNames) {
  ASSERT_TRUE(kexInitializePeer());
  TNetAddr ip{};
  ASSERT_TRUE(kex_net_parse_ipaddr("192.168.77.21", 13, &ip));
  TDisSnmpData* data = DisSnmpData_New(&ip);
  const struct {
    const char* oid;
    const char* value;
  } items[] = {{".1.3.6.1.2.1.1.5.0", "Hex-STRING: 4B 4C 32 32 30 30 "},
               {".1.3.6.1.2.1.25.3.2.1.3.1", "STRING: \"Kestrel\""},
               {".1.3.6.1.2.1.1.7.0", "INTEGER: 72"},
               {".1.3.6.1.2.1.1.6.0", "Hex-STRING: 00 01 FF "}};  // octets that are no text stay as printed
  for (const auto& item : items) {
    TSnmpMibInfo info{};
    ASSERT_TRUE(TSnmpMibInfo_Initialize(&info, item.oid, static_cast<int32_t>(strlen(item.oid)), item.value,
                                        static_cast<int32_t>(strlen(item.value))));
    TDisSnmpData_AddMibInfo(data, &info);
    TSnmpMibInfo_Finalize(&info);
  }
  const std::vector<DiscoverFact> facts = DiscoverFacts(data);
  ASSERT_EQ(facts.size(), 4u);
  EXPECT_EQ(facts[0], DiscoverFact("snmp.sysName", "KL2200"));
  EXPECT_EQ(facts[1], DiscoverFact("snmp.hrDeviceDescr.1", "STRING: \"Kestrel\""));
  EXPECT_EQ(facts[2], DiscoverFact("snmp..1.3.6.1.2.1.1.7.0", "INTEGER: 72"));
  EXPECT_EQ(facts[3].second, "Hex-STRING: 00 01 FF ");
  TDisSnmpData_Delete(data);
  kexFinalizePeer();
}

TEST(DiscoverFactsTest, DhcpFingerprintAndMdnsFacts) {
  const uint8_t mac[6] = {0x02, 0x77, 0, 0, 0, 0x23};
  TString* host = String_NewCS("Taros-iPhone");
  TDisDhcpData* dhcp = DisDhcpData_New(mac, host, nullptr);
  TString* prl = String_NewCS("1,121,3,6,15,119,252");
  TDisDhcpData_SetFingerprint(dhcp, prl, 1500);
  EXPECT_EQ(DiscoverFacts(dhcp), (std::vector<DiscoverFact>{{"dhcp.hostname", "Taros-iPhone"},
                                                            {"dhcp.vendor", ""},
                                                            {"dhcp.prl", "1,121,3,6,15,119,252"},
                                                            {"dhcp.maxsize", "1500"}}));
  TDisDhcpData_Delete(dhcp);
  TString_Delete(prl);
  TString_Delete(host);

  TNetAddr ip{};
  ASSERT_TRUE(kex_net_parse_ipaddr("192.168.77.23", 13, &ip));
  TDisMdnsData* mdns = DisMdnsData_New(&ip);
  TDisMdnsData_SetHostName(mdns, "Taros-iPhone.local", 18);
  const std::string name = "Taro\xe2\x80\x99s \x1b[31mphone";  // a curly apostrophe, and an escape sequence
  TDisMdnsData_AddServiceType(mdns, "_companion-link._tcp", 20);
  TDisMdnsData_AddInstance(mdns, name.data(), static_cast<int32_t>(name.size()), "_companion-link._tcp", 20);
  TDisMdnsData_AddTxt(mdns, "rpMd", 4, "iPhone14,2", 10);
  EXPECT_EQ(DiscoverFacts(mdns), (std::vector<DiscoverFact>{{"mdns.hostname", "Taros-iPhone.local"},
                                                            {"mdns.service", "_companion-link._tcp"},
                                                            {"mdns.instance", "Taro\xe2\x80\x99s \\x1b[31mphone "
                                                                              "(_companion-link._tcp)"},
                                                            {"mdns.txt.rpMd", "iPhone14,2"}}));
  TDisMdnsData_Delete(mdns);
}

TEST(DiscoverOptionsTest, Cases) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string error;
  } cases[] = {
      {{"-i", "eth0", "--time=30", "--json"}, true, ""},
      {{"--ports=22,23,80"}, true, ""},
      {{"--ports", "22,,80"}, false, "--ports takes TCP ports"},
      {{"--ports=70000"}, false, "--ports takes TCP ports"},
      {{"--time", "0"}, false, "--time takes seconds"},
      {{"--time"}, false, "needs a value"},
      {{"--xml", "--json"}, false, "cannot be combined"},
      {{"--json=yes"}, false, "takes no value"},
      {{"--frobnicate"}, false, "unknown or ambiguous option '--frobnicate'"},
      {{"--audit"}, false, "ambiguous"},  // --audit-ttl or --audit-period
      {{"-x"}, false, "unknown option -x"},
      {{"-qv", "-ieth0", "-t30"}, true, ""},  // short options bundle and take attached values
      {{"stray"}, false, "unexpected argument 'stray'"},
      {{"--log-dir="}, false, "--log-dir needs a folder"},
  };
  for (const Case& c : cases) {
    DiscoverOptions options;
    std::string error;
    EXPECT_EQ(ParseDiscoverOptions(c.args, &options, &error), c.ok) << c.args[0];
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  DiscoverOptions options;
  std::string error;
  ASSERT_TRUE(ParseDiscoverOptions({"-i", "eth0", "-t", "30", "-p", "22,80", "--log-dir", "logs"}, &options, &error));
  EXPECT_EQ(options.logDir, "logs");
  EXPECT_EQ(options.interfaceName, "eth0");
  EXPECT_EQ(options.seconds, 30);
  EXPECT_EQ(options.ports, (std::vector<int>{22, 80}));
}

}  // namespace
}  // namespace vela
