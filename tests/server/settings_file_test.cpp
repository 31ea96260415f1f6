// Settings file rules, one small fixture file per rule: what is filled, what is
// skipped, and which faults make the whole file fail.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "loopback_servers.h"
#include "server/deployment_settings.h"
#include "server/settings_file.h"

using namespace vela;

namespace {

std::string Fixture(const std::string& name) {
  return std::string(VELA_TEST_DATA_DIR) + "/server/fixtures/" + name;
}

struct Case {
  const char* file;
  bool ok;
  std::function<void(const SurveySettings&)> check;
};

const Case kCases[] = {
    {"full.xml", true,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.version, "1.2.0");
       EXPECT_TRUE(s.log);
       EXPECT_EQ(s.tracertTarget, "trace.vela.example");  // the last target wins
       EXPECT_EQ(s.mail.smtpServerAddress, "smtp.vela.example");
       EXPECT_EQ(s.mail.smtpServerPort, 587);
       EXPECT_TRUE(s.mail.ssl);
       EXPECT_EQ(s.mail.userId, "survey");
       EXPECT_EQ(s.mail.password1, "c2VjcmV0");
       EXPECT_EQ(s.mail.password2, "plain-pass");
       EXPECT_EQ(s.mail.zippass, "9876");
       EXPECT_EQ(s.mail.sendFrom, "tool@vela.example");
       EXPECT_EQ(s.mail.sendTo, (std::vector<std::string>{"a@vela.example", "b@vela.example"}));
       EXPECT_EQ(s.mail.subject, "調査結果 %V");
       EXPECT_EQ(s.mail.text, "Route\n%T\nPorts\n%P");
       EXPECT_EQ(s.deviceServer.url, "https://okapi.vela.example/api/");
       EXPECT_EQ(s.deviceServer.type, 1);
       EXPECT_EQ(s.deviceServer.create, "create/path");
       EXPECT_EQ(s.deviceServer.assumption, "assumption/path");
       EXPECT_EQ(s.downloadUrl, "http://settings.vela.example/current/");
       ASSERT_EQ(s.portList.size(), 2u);
       EXPECT_EQ(s.portList[0].protocol, "TCP");
       EXPECT_EQ(s.portList[0].port, 443);
       EXPECT_EQ(s.portList[0].host, "svc.vela.example");
       EXPECT_EQ(s.portList[1].protocol, "UDP");
       EXPECT_EQ(s.portList[1].port, 3478);
       ASSERT_EQ(s.cautionTypes.size(), 1u);
       EXPECT_EQ(s.cautionTypes[0].name, "Router");
       EXPECT_EQ(s.cautionTypes[0].message, "ルーターに注意");
       ASSERT_EQ(s.cautionNames.size(), 2u);
       EXPECT_EQ(s.cautionNames[1].name, "CAM-1");
       EXPECT_EQ(s.cautionNames[1].message, "順序は自由");
     }},
    {"version_only.xml", true,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.version, "1.0.0");
       EXPECT_TRUE(s.portList.empty());
       EXPECT_TRUE(s.cautionTypes.empty());
       EXPECT_TRUE(s.cautionNames.empty());
       EXPECT_TRUE(s.mail.sendTo.empty());
     }},
    {"empty_root.xml", true, [](const SurveySettings& s) { EXPECT_EQ(s.version, ""); }},
    {"no_root.xml", false, nullptr},
    {"not_xml.xml", false, nullptr},
    {"truncated.xml", false, nullptr},
    {"does_not_exist.xml", false, nullptr},
    // A text-less "version" or "downloadUrl" stops at once: "log" after it is not read.
    {"version_empty.xml", false, [](const SurveySettings& s) { EXPECT_FALSE(s.log); }},
    {"download_url_empty.xml", false, [](const SurveySettings& s) { EXPECT_FALSE(s.log); }},
    {"port_list_case.xml", true,
     [](const SurveySettings& s) {
       ASSERT_EQ(s.portList.size(), 2u);
       EXPECT_EQ(s.portList[0].protocol, "tcp");
       EXPECT_EQ(s.portList[0].port, 80);
       EXPECT_EQ(s.portList[0].host, "a.example");
       EXPECT_EQ(s.portList[1].protocol, "Udp");
       EXPECT_EQ(s.portList[1].port, 53);
     }},
    // ICMP fails the file and skips the rest of that list; the next root child is still read.
    {"port_list_icmp.xml", false,
     [](const SurveySettings& s) {
       ASSERT_EQ(s.portList.size(), 1u);
       EXPECT_EQ(s.portList[0].host, "a.example");
       EXPECT_EQ(s.tracertTarget, "still.read.example");
     }},
    {"port_entry_no_host_text.xml", false,
     [](const SurveySettings& s) {
       ASSERT_EQ(s.portList.size(), 1u);
       EXPECT_EQ(s.portList[0].host, "c.example");
     }},
    {"ssl_yes.xml", true, [](const SurveySettings& s) { EXPECT_FALSE(s.mail.ssl); }},
    // An empty password ends the element without a fault.
    {"zippass_empty.xml", true,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.mail.userId, "u");
       EXPECT_EQ(s.mail.zippass, BuiltInDeploymentSettings().defaultArchivePassword);
       EXPECT_EQ(s.mail.sendFrom, "");
     }},
    {"password2_empty.xml", true,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.mail.password1, "abc");
       EXPECT_EQ(s.mail.password2, "");
       EXPECT_EQ(s.mail.sendFrom, "");
       EXPECT_TRUE(s.log);
     }},
    {"two_send_to.xml", true,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.mail.sendTo, (std::vector<std::string>{"a@x.example", "b@x.example", "c@x.example"}));
     }},
    {"mail_field_empty.xml", false,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.mail.userId, "");  // rest of mailInfo skipped
       EXPECT_TRUE(s.log);             // later root children still read
     }},
    {"send_to_child_empty.xml", false,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.mail.sendTo, (std::vector<std::string>{"a@x.example"}));
       EXPECT_EQ(s.mail.userId, "read");  // only the rest of that sendTo is skipped
     }},
    {"okapi_field_empty.xml", false,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.deviceServer.url, "http://okapi.example/");
       EXPECT_EQ(s.deviceServer.create, "");
     }},
    {"target_empty.xml", false, [](const SurveySettings& s) { EXPECT_EQ(s.tracertTarget, "later.example"); }},
    {"caution_name_empty.xml", false,
     [](const SurveySettings& s) {
       ASSERT_EQ(s.cautionTypes.size(), 1u);
       EXPECT_EQ(s.cautionTypes[0].name, "TV");
     }},
    {"caution_message_missing.xml", false, [](const SurveySettings& s) { EXPECT_TRUE(s.cautionNames.empty()); }},
    // Repeated elements: texts are replaced, lists accumulate.
    {"repeated.xml", true,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.version, "1.5");
       ASSERT_EQ(s.portList.size(), 2u);
       EXPECT_EQ(s.portList[1].host, "two.example");
       EXPECT_EQ(s.mail.smtpServerAddress, "second.example");
       ASSERT_EQ(s.cautionTypes.size(), 2u);
       EXPECT_EQ(s.cautionTypes[1].name, "T2");
     }},
    // Names compare exactly, except the port list's: the others are ignored.
    {"wrong_case_names.xml", true,
     [](const SurveySettings& s) {
       EXPECT_EQ(s.version, "");
       EXPECT_EQ(s.mail.smtpServerAddress, "");
       EXPECT_FALSE(s.log);
       ASSERT_EQ(s.portList.size(), 1u);
       EXPECT_EQ(s.portList[0].port, 7);
     }},
    {"log_values.xml", true, [](const SurveySettings& s) { EXPECT_TRUE(s.log); }},
};

TEST(ParseSettingsFile, FixtureTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    SurveySettings s;
    EXPECT_EQ(ParseSettingsFile(Fixture(c.file), kSettingsAll, &s), c.ok);
    if (c.check) c.check(s);
  }
}

TEST(ParseSettingsFile, SectionFlagsSelectRows) {
  SurveySettings s;
  EXPECT_TRUE(ParseSettingsFile(Fixture("full.xml"), kSettingsVersion | kSettingsPortList, &s));
  EXPECT_EQ(s.version, "1.2.0");
  EXPECT_EQ(s.portList.size(), 2u);
  EXPECT_EQ(s.mail.smtpServerAddress, "");
  EXPECT_EQ(s.downloadUrl, "");
  EXPECT_TRUE(s.cautionTypes.empty());
  EXPECT_FALSE(s.log);
}

TEST(ParseSettingsFile, DefaultArchivePasswordIsADeploymentSetting) {
  vela_test::ScopedEnv zip("VELA_ZIP_PASSWORD", "1357");
  SurveySettings s;
  EXPECT_TRUE(ParseSettingsFile(Fixture("zippass_empty.xml"), kSettingsAll, &s));
  EXPECT_EQ(s.mail.zippass, "1357");
}

TEST(ParseSettingsFile, OversizedAndDeeplyNestedFilesFailCleanly) {
  {
    std::ofstream big("big.xml");
    big << "<settings><version>1.0</version><junk>";
    std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 17; ++i) big << chunk;
    big << "</junk></settings>";
  }
  SurveySettings s;
  EXPECT_FALSE(ParseSettingsFile("big.xml", kSettingsAll, &s));
  {
    std::ofstream deep("deep.xml");
    deep << "<settings><version>1.0</version>";
    for (int i = 0; i < 100000; ++i) deep << "<a>";
    for (int i = 0; i < 100000; ++i) deep << "</a>";
    deep << "</settings>";
  }
  EXPECT_FALSE(ParseSettingsFile("deep.xml", kSettingsAll, &s));
  // A directory is not a settings file.
  EXPECT_FALSE(ParseSettingsFile(".", kSettingsAll, &s));
}

TEST(SettingsDecimal, CStyleConversion) {
  EXPECT_EQ(SettingsDecimal("587"), 587);
  EXPECT_EQ(SettingsDecimal("  42abc"), 42);
  EXPECT_EQ(SettingsDecimal("-3"), -3);
  EXPECT_EQ(SettingsDecimal("abc"), 0);
  EXPECT_EQ(SettingsDecimal(""), 0);
  EXPECT_EQ(SettingsDecimal("99999999999999"), INT32_MAX);
}

}  // namespace
