// The shipped rules on what complete surveys of two households would send
// (documents written by tools/lab/inventory_document.py from the lab's
// inventory): the default household, and one whose devices come from other
// real makers. Every device gets the type its kind calls for; names come from
// mDNS, UPnP, WS-Discovery and DHCP in the written order.
#include <gtest/gtest.h>

#include <map>

#include "devserver_test_util.h"

namespace {

struct Expected {
  const char* ip;
  const char* type;
  const char* name;  // nullptr: not checked
};

std::map<std::string, vela::DeviceGuess> GuessesByIp(const char* fixture) {
  std::map<std::string, vela::DeviceGuess> guesses;
  for (const vela::DeviceFacts& d : vela::MergeByMac(vela_test::FixtureDevices(fixture)))
    guesses[d.ip] = vela_test::ShippedClassifier().Classify(d);
  return guesses;
}

void ExpectGuesses(const char* fixture, const std::vector<Expected>& expected) {
  const std::map<std::string, vela::DeviceGuess> guesses = GuessesByIp(fixture);
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(fixture) + " " + e.ip);
    ASSERT_TRUE(guesses.count(e.ip));
    EXPECT_EQ(guesses.at(e.ip).type, e.type);
    if (e.name != nullptr) {
      EXPECT_EQ(guesses.at(e.ip).name, e.name);
    }
  }
}

TEST(HouseholdClassification, DefaultHousehold) {
  ExpectGuesses("household_today.xml",
                {{"192.168.77.1", "Router", "FRITZ!Box 7590"},
                 {"192.168.77.20", "NAS", "HOMENAS"},  // Samba's 6.1 does not make it a Windows 7 PC
                 {"192.168.77.21", "Printer", "Brother HL-L2350DW series"},
                 {"192.168.77.22", "TV", "[TV] Living Room"},
                 {"192.168.77.23", "COM_Cellular", nullptr},
                 {"192.168.77.24", "LIFE_WebCamera", "HomeCam HC-200"},  // its page title, "Login" cut
                 {"192.168.77.25", "LIFE", ""},
                 {"192.168.77.26", "PC_Notebook", ""},  // a web server's default page names nothing
                 {"192.168.77.27", "Router", "家庭用ルーター設定画面"},
                 {"192.168.77.28", "PC", nullptr},
                 {"192.168.77.29", "AV_STB", "Bedroom Roku Ultra"},
                 {"192.168.77.30", "LIFE", "ESP_77001E"},
                 {"2001:db8:77:1:7ed9:5cff:fe77:1f", "LIFE", "Nest Learning Thermostat"},
                 {"192.168.77.31", "COM_Cellular", "Taro\u2019s iPhone"},  // mDNS alone: no DHCP host name
                 {"192.168.77.32", "AV_STB", "Kitchen TV"},               // the cast TXT fn, not "Chromecast-<id>"
                 {"192.168.77.33", "AV_Audio", "Living Room"},
                 {"192.168.77.34", "PC", "FAMILY-PC"},
                 {"192.168.77.35", "Printer", "EPSON ET-2850 Series"},
                 {"192.168.77.36", "Game", "PS4-770024"},
                 {"192.168.77.37", "LIFE", nullptr}});
}

TEST(HouseholdClassification, OtherMakersHousehold) {
  ExpectGuesses("household_othermakers.xml",
                {{"192.168.77.1", "Router", "Archer C7"},
                 {"192.168.77.20", "NAS", "READYNAS"},  // an unlisted maker's Samba NAS
                 {"192.168.77.21", "Printer", nullptr},
                 {"192.168.77.22", "TV", nullptr},
                 {"192.168.77.23", "COM_Cellular", nullptr},
                 {"192.168.77.24", "LIFE_WebCamera", "AXIS M3106-L Mk II - B8A44F770018"},  // Bonjour
                 {"192.168.77.25", "LIFE", nullptr},
                 {"192.168.77.26", "PC_Notebook", nullptr},
                 {"192.168.77.27", "Router", nullptr},
                 {"192.168.77.28", "PC", "STUDY-PC"},  // a Dell desktop, though its Samba announcement has the unix bit
                 {"192.168.77.29", "AV_STB", nullptr},
                 {"192.168.77.30", "LIFE", "HS103"},  // a Kasa plug's model as host name outweighs TP-Link's OUI
                 {"2001:db8:77:1:4661:32ff:fe77:1f", "LIFE", "ecobee3 lite Thermostat"},
                 {"192.168.77.31", "COM_Cellular", "Pixel 7"},
                 {"192.168.77.32", "AV_STB", "Fire TV Stick"},  // its DNS-SD instance outranks the UPnP friendlyName
                 {"192.168.77.33", "AV_Audio", "Kitchen Speaker"},
                 {"192.168.77.34", "PC", "GAMING-PC"},
                 {"192.168.77.35", "Printer", nullptr},
                 {"192.168.77.36", "Game", "XboxOne"},  // Xbox's model outweighs Windows' DHCP vendor class
                 {"192.168.77.37", "LIFE", nullptr}});
}

// The explanation names every rule that fired with the text it matched, and the votes.
TEST(HouseholdClassification, ExplainReportShowsTheRulesBehindAGuess) {
  std::vector<vela::DeviceFacts> devices;
  for (vela::DeviceFacts& d : vela::MergeByMac(vela_test::FixtureDevices("household_today.xml")))
    if (d.ip == "192.168.77.35") devices.push_back(std::move(d));
  ASSERT_EQ(devices.size(), 1u);
  const std::string report = vela::ExplainReport(vela_test::ShippedClassifier(), devices);
  EXPECT_NE(report.find("50:57:9c:77:00:23 192.168.77.35: type=Printer"), std::string::npos) << report;
  EXPECT_NE(report.find("mdns.service _ipp._tcp ~ \"_ipp._tcp\" => type=Printer weight=50"), std::string::npos)
      << report;
  EXPECT_NE(report.find("mdns.txt.usb_MFG * ~ \"EPSON\" => maker=$ weight=35"), std::string::npos) << report;
  EXPECT_NE(report.find("    votes: "), std::string::npos) << report;
  EXPECT_NE(report.find("Printer="), std::string::npos) << report;
}

}  // namespace
