// vela-discover's facts: device texts are safe on a terminal, SNMP octet strings
// show as text when they are text, well-known objects get their names; options.
#include "cli/cli_discover_facts.h"

#include <gtest/gtest.h>

#include "cli/cli_discover_options.h"
#include "cli/cli_discover_session.h"
#include "cli/cli_snmp_names.h"
#include "cli/cli_text_cells.h"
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
  EXPECT_EQ(facts[2], DiscoverFact("snmp.sysServices", "INTEGER: 72"));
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

TEST(DiscoverFactsTest, SnmpObjectsGoByTheirNames) {
  struct Case {
    const char* oid;
    const char* name;
  } cases[] = {
      {".1.3.6.1.2.1.1.1.0", "sysDescr"},
      {"1.3.6.1.2.1.1.5.0", "sysName"},  // without the leading dot
      {".1.3.6.1.2.1.1.2.0", "sysObjectID"},
      {".1.3.6.1.2.1.1.9.1.3.10", "sysORDescr.10"},
      {".1.3.6.1.2.1.2.2.1.2.2", "ifDescr.2"},
      {".1.3.6.1.2.1.25.3.2.1.3.196608", "hrDeviceDescr.196608"},
      {".1.3.6.1.2.1.43.11.1.1.6.1.1", "prtMarkerSuppliesDescription.1.1"},
      {".1.3.6.1.2.1.47.1.1.1.1.13.1", "entPhysicalModelName.1"},
      // No name here: the numeric OID, one dot after "snmp" and never two.
      {".1.3.6.1.4.1.2435.2.3.9.1.1.7.0", "1.3.6.1.4.1.2435.2.3.9.1.1.7.0"},
      {".1.3.6.1.2.1.1.1", "1.3.6.1.2.1.1.1"},        // the object itself, no instance
      {".1.3.6.1.2.1.1.10.0", "1.3.6.1.2.1.1.10.0"},  // a sibling with a longer number
      {".1.3.6.1.2.1.1.1..0", "1.3.6.1.2.1.1.1..0"},  // an empty arc is no instance
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SnmpObjectName(c.oid), c.name) << c.oid;
    EXPECT_EQ(IsNamedSnmpObject(SnmpObjectName(c.oid)), c.name[0] != '\0' && c.name[0] != '1') << c.oid;
  }
  // What the table and the event lines list: what the device is, not how it runs.
  for (const char* name : {"sysDescr", "sysName", "hrDeviceDescr.1", "prtGeneralPrinterName.1", "entPhysicalModelName.1"})
    EXPECT_TRUE(SnmpObjectTells(name)) << name;
  for (const char* name : {"sysUpTime", "sysORDescr.3", "ifDescr.2", "sysNameX", "1.3.6.1.4.1.9.1", ""})
    EXPECT_FALSE(SnmpObjectTells(name)) << name;
}

TEST(DiscoverFactsTest, EventLinesFitTheTerminalAndKeepEveryFactOtherwise) {
  const std::vector<DiscoverFact> facts = {{"snmp.sysDescr", "Brother NC-8300w, Firmware Ver.1.10 (14.05.28)"},
                                           {"snmp.sysUpTime", "Timeticks: (2) 0:00:00.02"},
                                           {"snmp.sysName", "BRN3C2AF4770015"},
                                           {"snmp.1.3.6.1.4.1.2435.2.3.9.1.1.7.0", "x"},
                                           {"snmp.1.3.6.1.4.1.2435.2.3.9.1.1.8.0", "y"}};
  const std::string whole = DiscoverEventLine(4.4, "DATA", "192.168.77.21", "00:80:77:77:00:15", "snmp", facts, 0);
  EXPECT_EQ(whole,
            "    4.4s DATA  192.168.77.21   00:80:77:77:00:15 snmp snmp.sysDescr=Brother NC-8300w, Firmware "
            "Ver.1.10 (14.05.28) snmp.sysName=BRN3C2AF4770015 (+3 objects)\n");
  const std::string cut = DiscoverEventLine(4.4, "DATA", "192.168.77.21", "00:80:77:77:00:15", "snmp", facts, 80);
  EXPECT_EQ(cut,
            "    4.4s DATA  192.168.77.21   00:80:77:77:00:15 snmp sysDescr=Brother NC-8300w~\n");
  EXPECT_EQ(TextCells(cut.substr(0, cut.size() - 1)), 80u) << cut;
  EXPECT_EQ(DiscoverEventLine(12.3, "LOST", "192.168.77.40", "02:00:00:00:00:40", nullptr, {}, 80),
            "   12.3s LOST  192.168.77.40   02:00:00:00:00:40\n");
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
