// One request without the network: a device listed under its IPv6 and its IPv4
// address is answered once, with its IPv4 address and what both entries tell;
// a device that repeats itself without end is merged in bounds.
#include "devserver/guess_request.h"

#include <gtest/gtest.h>

#include "devserver/device_facts.h"

#include "devserver_test_util.h"

namespace {

TEST(GuessRequestTest, EntriesOfOneMacAreAnsweredOnce) {
  const std::string xml =
      "<device-data-list><entries>"
      "<entry ip=\"2001:db8:77:1:7ed9:5cff:fe77:1f\" mac=\"7c:d9:5c:77:00:1f\"><http><bodies type=\"array\">"
      "<body name=\"title\">Hearth Thermostat</body></bodies></http></entry>"
      "<entry ip=\"0.0.0.0\" mac=\"00:00:00:00:00:00\"/>"
      "<entry ip=\"192.168.77.31\" mac=\"7C:D9:5C:77:00:1F\"><dhcp><options type=\"array\">"
      "<option number=\"12\">hearth</option></options></dhcp></entry>"
      "<entry ip=\"0.0.0.1\" mac=\"00:00:00:00:00:00\"/>"
      "</entries></device-data-list>";
  vela::GuessService service;
  service.classifier = &vela_test::ShippedClassifier();
  service.keys = vela::CbcKeysForServerType(vela::BuiltInDeploymentSettings(), 0);
  const vela::GuessReply reply = vela::HandleGuessRequest(service, "POST", "/device-data-list/guess",
                                                          vela::kOkapiContentType,
                                                          vela_test::SurveyBody(xml, service.keys), false);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.devices, 3u);
  for (const char* part : {"<mac>7C:D9:5C:77:00:1F</mac>", "<ip>192.168.77.31</ip>", "<name>hearth</name>"}) {
    EXPECT_NE(reply.body.find(part), std::string::npos) << part << " in " << reply.body;
  }
  EXPECT_NE(reply.body.find("<device-type>LIFE</device-type>"), std::string::npos) << reply.body;
  EXPECT_EQ(reply.body.find("2001:db8"), std::string::npos);
}

// Two entries of one MAC with 45,000 ports each, overlapping, and far more
// objects and banners than a survey sends: ports without repeats in first-seen
// order, every list cut at its limit.
TEST(GuessRequestTest, MergingAHugeDeviceStaysWithinItsLimits) {
  std::vector<vela::DeviceFacts> entries(3);
  entries[0].mac = "00:11:32:00:00:01";
  entries[1].mac = "00:11:32:00:00:01";
  entries[2].mac = "00:11:32:00:00:02";
  for (int p = 1; p <= 45000; ++p) {
    entries[0].openPorts.push_back(p);
    entries[1].openPorts.push_back(p + 20000);
  }
  entries[1].openPorts.insert(entries[1].openPorts.begin(), 5);  // seen already
  for (int i = 0; i < 2000; ++i) {
    entries[0].snmp.emplace_back("1.3.6.1.2.1.1.1.0", "STRING: x");
    entries[1].upnp.emplace_back("modelName", "y");
    entries[1].http.emplace_back("title", "z");
    entries[0].sshBanners.push_back("SSH-2.0-x");
    entries[1].telnetBanners.push_back("login:");
  }
  entries[2].openPorts = {80, 80, 443};
  const std::vector<vela::DeviceFacts> merged = vela::MergeByMac(std::move(entries));
  ASSERT_EQ(merged.size(), 2u);
  const vela::DeviceFacts& d = merged[0];
  ASSERT_EQ(d.openPorts.size(), vela::kMaxPortsPerDevice);
  for (size_t i = 0; i < d.openPorts.size(); ++i) ASSERT_EQ(d.openPorts[i], static_cast<int>(i + 1));
  EXPECT_EQ(d.snmp.size(), vela::kMaxObjectsPerDevice);
  EXPECT_EQ(d.upnp.size(), vela::kMaxObjectsPerDevice);
  EXPECT_EQ(d.http.size(), vela::kMaxObjectsPerDevice);
  EXPECT_EQ(d.sshBanners.size(), vela::kMaxBannersPerDevice);
  EXPECT_EQ(d.telnetBanners.size(), vela::kMaxBannersPerDevice);
  EXPECT_EQ(merged[1].openPorts, (std::vector<int>{80, 443}));
}

}  // namespace
