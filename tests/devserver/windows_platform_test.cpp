// The platform of a Windows PC with the shipped rules, on documents of the
// same desktop whose runs heard different evidence: the strongest evidence
// that names a version wins (DHCP fingerprint over the SMB announcement),
// a weaker one never replaces it, and without any version it is "Windows".
#include <gtest/gtest.h>

#include <string>

#include "devserver_test_util.h"

namespace {

// The parts of one entry a run may have heard.
constexpr const char* kWsd =
    "<wsd><types>wsdp:Device pub:Computer</types><elements type=\"array\">"
    "<element name=\"Computer\">FAMILY-PC/Workgroup:WORKGROUP</element></elements></wsd>";
constexpr const char* kDhcpWin10 =
    "<dhcp><options type=\"array\"><option number=\"12\">FAMILY-PC</option><option number=\"60\">MSFT 5.0</option>"
    "<option number=\"55\">1,3,6,15,31,33,43,44,46,47,119,121,249,252</option></options></dhcp>";
constexpr const char* kDhcpWin7 =
    "<dhcp><options type=\"array\"><option number=\"12\">FAMILY-PC</option><option number=\"60\">MSFT 5.0</option>"
    "<option number=\"55\">1,15,3,6,44,46,47,31,33,121,249,43</option></options></dhcp>";
constexpr const char* kSmb61 =
    "<smb><hostname>FAMILY-PC</hostname><platform><majorver>6</majorver><minorver>1</minorver>"
    "<servertype>4099</servertype></platform></smb>";
constexpr const char* kSmb10 =
    "<smb><hostname>FAMILY-PC</hostname><platform><majorver>10</majorver><minorver>0</minorver>"
    "<servertype>4099</servertype></platform></smb>";
constexpr const char* kPorts =
    "<portscan><unbinded_ports type=\"array\"><port>135</port><port>445</port></unbinded_ports></portscan>";

vela::DeviceGuess Classify(const std::string& mac, const std::string& children) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><device-data-list version=\"2\">"
                          "<nwinfo nwaddr=\"192.168.77.0\" prefix=\"24\"/><entries><entry ip=\"192.168.77.34\" mac=\"" +
                          mac + "\">" + children + "</entry></entries></device-data-list>";
  std::vector<vela::DeviceFacts> devices;
  EXPECT_EQ(vela::ReadDeviceDataList(xml.data(), xml.size(), 10, &devices).status, vela::ReadStatus::kOk);
  if (devices.size() != 1) {
    ADD_FAILURE() << "no device in " << xml;
    return {};
  }
  return vela_test::ShippedClassifier().Classify(devices[0]);
}

TEST(WindowsPlatform, StrongestEvidenceNamesTheVersion) {
  constexpr const char* kMsi = "00:24:21:77:00:22";      // a board maker's OUI: "Windows" alone
  constexpr const char* kGigabyte = "40:8d:5c:77:00:1c";
  constexpr const char* kPlain = "02:00:00:77:00:22";    // locally administered: no maker
  const struct {
    const char* run;
    const char* mac;
    std::string children;
    const char* platform;
  } cases[] = {
      {"SMB 6.1 and the DHCP fingerprint", kMsi, std::string(kDhcpWin10) + kSmb61 + kPorts, "Windows 10/11"},
      {"the DHCP fingerprint alone", kMsi, std::string(kDhcpWin10) + kPorts, "Windows 10/11"},
      {"WS-Discovery, DHCP and SMB 6.1", kMsi, std::string(kDhcpWin10) + kPorts + kSmb61 + kWsd, "Windows 10/11"},
      {"SMB 10.0 and a Windows 7 fingerprint", kPlain, std::string(kDhcpWin7) + kSmb10, "Windows 7"},
      {"WS-Discovery alone", kMsi, kWsd, "Windows"},
      {"WS-Discovery and SMB 6.1", kPlain, std::string(kWsd) + kSmb61, "Windows 7"},
      {"the board maker and open ports", kGigabyte, kPorts, "Windows"},
      {"the board maker and SMB 6.1", kGigabyte, std::string(kPorts) + kSmb61, "Windows 7"},
      {"the DHCP vendor class alone", kPlain,
       "<dhcp><options type=\"array\"><option number=\"60\">MSFT 5.0</option></options></dhcp>", "Windows"},
  };
  for (const auto& c : cases) {
    const vela::DeviceGuess g = Classify(c.mac, c.children);
    EXPECT_EQ(g.type, "PC") << c.run;
    EXPECT_EQ(g.platform, c.platform) << c.run;
  }
}

TEST(WindowsPlatform, ChoosePlatformRefinesOnlyItsOwnFamily) {
  const struct {
    std::vector<std::pair<std::string, int>> offers;
    const char* platform;
  } cases[] = {
      {{}, ""},
      {{{"Windows", 60}}, "Windows"},
      {{{"Windows", 60}, {"Windows 7", 25}, {"Windows 10/11", 35}}, "Windows 10/11"},
      {{{"Windows 7", 25}, {"Windows 10/11", 35}}, "Windows 10/11"},
      {{{"Windows 7", 25}, {"Windows", 60}, {"Windows 8", 25}}, "Windows 7"},  // a tie: the earlier
      {{{"Linux", 40}, {"Windows 7", 25}}, "Linux"},
      {{{"windows", 40}, {"Windows 7", 25}}, "Windows 7"},
      {{{"Windows", 40}, {"WindowsCE", 25}}, "Windows"},  // not a version of the family
  };
  for (const auto& c : cases) EXPECT_EQ(vela::ChoosePlatform(c.offers), c.platform);
}

}  // namespace
