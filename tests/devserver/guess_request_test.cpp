// One request without the network: a device listed under its IPv6 and its IPv4
// address is answered once, with its IPv4 address and what both entries tell.
#include "devserver/guess_request.h"

#include <gtest/gtest.h>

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

}  // namespace
