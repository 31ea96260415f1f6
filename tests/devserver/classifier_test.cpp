// The classifier with the shipped rules and ieee-data's registry on documents
// shaped like the household lab's devices; the vote and the answer rules on
// small rule sets; SNMP value texts.
#include "devserver/classifier.h"

#include <gtest/gtest.h>

#include <map>

#include "devserver_test_util.h"

namespace {

using vela::Classifier;
using vela::ClassifyRules;
using vela::DeviceFacts;
using vela::DeviceGuess;

struct FixtureCase {
  const char* file;
  const char* type;
  const char* maker;
  const char* model;
  const char* number;
  const char* platform;
  const char* name;
};

TEST(ClassifierTest, ShippedRulesClassifyTheHouseholdDevices) {
  const FixtureCase cases[] = {
      // SNMP printer objects and the IPP / 9100 ports; the maker from the OUI, the
      // model from the Printer MIB's name
      {"printer.xml", "Printer", "Brother", "KL-2200 Office Printer", "", "", "KL2200-1A2B3C"},
      // UPnP MediaRenderer from minidlna: the OUI's maker beats minidlna's author
      {"tv.xml", "TV", "Samsung", "Aurora Vision 55", "AV-55X1", "", "Living Room TV"},
      {"stb.xml", "AV_STB", "Roku", "StreamBox 4K", "SB-4K2", "", "Bedroom Media Player"},
      // the root device's UPnP values, not those of the embedded WAN device; a
      // router by its sysDescr, realm and OUI (the same icon as a gateway's)
      {"router.xml", "Router", "Kestrel Networks", "HR-300", "1.4.2", "", "Kestrel HR-300 Internet Gateway"},
      // a Samba host announcing 6.1: the NAS's OUI outweighs the Windows version,
      // whose platform is then not answered
      {"nas.xml", "NAS", "Synology", "", "", "", "HOMENAS"},
      {"winpc.xml", "PC", "GIGABYTE", "", "", "Windows 10/11", "OFFICE-PC"},
      // locally administered MAC: RTSP port alone; named by its page title
      {"camera.xml", "LIFE_WebCamera", "", "", "", "", "HomeCam HC-200"},
      // a MAC and nothing else: the registry's organisation only
      {"unknown.xml", "", "Cisco Systems, Inc", "", "", "", ""},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<DeviceFacts> devices = vela_test::FixtureDevices(c.file);
    ASSERT_EQ(devices.size(), 1u);
    const DeviceGuess g = vela_test::ShippedClassifier().Classify(devices[0]);
    EXPECT_EQ(g.type, c.type);
    EXPECT_EQ(g.maker, c.maker);
    EXPECT_EQ(g.model, c.model);
    EXPECT_EQ(g.number, c.number);
    EXPECT_EQ(g.platform, c.platform);
    EXPECT_EQ(g.name, c.name);
  }
}

// What vela-discover wrote in the lab (SNMP values as Hex-STRING, no port scan).
TEST(ClassifierTest, RecordedHouseholdDocument) {
  const std::vector<DeviceFacts> devices = vela_test::FixtureDevices("household_recorded.xml");
  ASSERT_EQ(devices.size(), 13u);
  std::map<std::string, std::string> types;
  for (const DeviceFacts& d : devices) types[d.mac] = vela_test::ShippedClassifier().Classify(d).type;
  EXPECT_EQ(types["98:9b:cb:77:00:01"], "Router");
  EXPECT_EQ(types["00:80:77:77:00:15"], "Printer");
  EXPECT_EQ(types["d0:d0:03:77:00:16"], "TV");
  EXPECT_EQ(types["d0:4d:2c:77:00:1d"], "AV_STB");
  EXPECT_EQ(types["00:11:32:77:00:14"], "NAS");
  EXPECT_EQ(types["40:8d:5c:77:00:1c"], "PC");
  EXPECT_EQ(types["44:47:cc:77:00:18"], "LIFE_WebCamera");
  EXPECT_EQ(types["72:71:84:0a:2a:3a"], "COM_Cellular");
  EXPECT_EQ(types["24:6f:28:77:00:1e"], "LIFE");
}

// A Samba file server whose WS-Discovery answers come from wsdd (pub:Computer,
// as Windows sends) and whose SMB announcement says 6.1: a NAS on Linux, not a
// Windows 7 PC.
TEST(ClassifierTest, SambaHostWithWsddIsNoWindowsPc) {
  const std::vector<DeviceFacts> devices = vela_test::FixtureDevices("samba_wsdd_nas.xml");
  ASSERT_EQ(devices.size(), 1u);
  const DeviceGuess g = vela_test::ShippedClassifier().Classify(devices[0]);
  EXPECT_EQ(g.type, "NAS");
  EXPECT_EQ(g.platform, "Linux");
  EXPECT_EQ(g.name, "TRUENAS");
}

Classifier FromRules(const std::string& text) {
  ClassifyRules rules;
  std::vector<std::string> errors;
  EXPECT_TRUE(rules.Parse(text, "test", &errors)) << (errors.empty() ? "" : errors[0]);
  return Classifier(std::move(rules), vela::OuiRegistry());
}

TEST(ClassifierTest, WeightsOfATypeAddUpAndOnlyTheWinnersAnswersCount) {
  const Classifier c = FromRules(
      "port 9100 => type=Printer, maker=PrinterCo, weight=30\n"
      "port 631 => type=Printer, weight=30\n"
      "upnp.deviceType *MediaServer* => type=NAS, maker=NasCo, platform=Linux, weight=50\n"
      "upnp.MODELNAME * => model=$\n");  // element names ignore case
  DeviceFacts d;
  d.mac = "00:00:00:00:00:01";
  d.openPorts = {631, 9100};
  d.upnp = {{"deviceType", "urn:schemas-upnp-org:device:MediaServer:1"}, {"modelName", "  P-1  "}};
  const DeviceGuess g = c.Classify(d);
  EXPECT_EQ(g.type, "Printer");  // 30 + 30 beats 50
  EXPECT_EQ(g.maker, "PrinterCo");
  EXPECT_EQ(g.platform, "");  // the NAS rule lost
  EXPECT_EQ(g.model, "P-1");  // trimmed fact, set by a rule without type
}

TEST(ClassifierTest, TieGoesToTheTypeVotedForFirst) {
  const Classifier c = FromRules(
      "port 80 => type=TV\n"
      "port 81 => type=Printer\n"
      "port 82 => maker=A, weight=5\n"
      "port 83 => maker=B, weight=5\n");
  DeviceFacts d;
  d.openPorts = {83, 82, 81, 80};
  const DeviceGuess g = c.Classify(d);
  EXPECT_EQ(g.type, "TV");
  EXPECT_EQ(g.maker, "A");  // equal weights: the earlier rule
}

TEST(ClassifierTest, SnmpObjectFieldCoversTheSubtreeAndBestNameOrder) {
  const Classifier c = FromRules("snmp.1.3.6.1.2.1.43.5 KL-* => type=Printer, model=$\n");
  DeviceFacts d;
  d.snmp = {{"1.3.6.1.2.1.43.50.1", "STRING: KL-9"},  // not under 43.5
            {"1.3.6.1.2.1.1.5.0", "STRING: \"snmp-name\""},
            {"1.3.6.1.2.1.43.5.1.1.16.1", "Hex-STRING: 4B 4C 2D 31 00 "}};
  d.dhcpHostName = "dhcp-name";
  DeviceGuess g = c.Classify(d);
  EXPECT_EQ(g.type, "Printer");
  EXPECT_EQ(g.model, "KL-1");
  EXPECT_EQ(g.name, "dhcp-name");  // DHCP before SNMP sysName
  d.dhcpHostName.clear();
  EXPECT_EQ(c.Classify(d).name, "snmp-name");
  d.nbnsName = "NBNS";
  d.hasSmb = true;
  d.smbName = "SMB";
  d.upnp = {{"friendlyName", "UPnP"}};
  EXPECT_EQ(c.Classify(d).name, "UPnP");
}

TEST(ClassifierTest, SnmpValueText) {
  const std::pair<const char*, const char*> cases[] = {
      {"STRING: \"Kestrel KL-2200\"", "Kestrel KL-2200"},
      {"STRING: plain words", "plain words"},
      {"Hex-STRING: 4B 4C 32 ", "KL2"},
      {"Hex-STRING: 41 42 00 43", "AB"},  // ends at a NUL
      {"Hex-STRING: 41 4", "A"},          // odd digit left over
      {"OID: .1.3.6.1.4.1.8072.3.2.10", "1.3.6.1.4.1.8072.3.2.10"},
      {"INTEGER: 78", "78"},
      {"no type: here", "no type: here"},
      {"", ""},
  };
  for (const auto& [printed, text] : cases) EXPECT_EQ(vela::SnmpValueText(printed), text) << printed;
}

TEST(ClassifierTest, GlobMatch) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*Brother*", "brother industries", true}, {"9100", "9100", true},      {"9100", "19100", false},
      {"HR-???", "hr-300", true},                {"HR-???", "HR-30", false},   {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},                {"*", "", true},             {"x", "", false},
      {"*:device:Printer:*", "urn:schemas-upnp-org:device:Printer:1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(vela::GlobMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(ClassifierTest, OuiRegistryLookups) {
  vela::OuiRegistry oui;
  std::string error;
  ASSERT_TRUE(oui.Load(vela::kDefaultOuiFile, &error)) << error;
  EXPECT_EQ(oui.Vendor("00:11:32:77:00:14"), "Synology Incorporated");
  EXPECT_EQ(oui.Vendor("00-11-32-77-00-14"), "Synology Incorporated");
  EXPECT_EQ(oui.Vendor("72:71:84:0a:2a:3a"), "");  // locally administered (randomised phone)
  EXPECT_EQ(oui.Vendor("00:11"), "");
  EXPECT_EQ(oui.Vendor("zz:11:32:00:00:00"), "");
  EXPECT_FALSE(oui.Load("/nonexistent/oui.txt", &error));
  EXPECT_NE(error.find("/nonexistent/oui.txt"), std::string::npos);
}

}  // namespace
