// The survey mail against the lab's SMTPS server (aiosmtpd on the service
// host): each AUTH mechanism, the stored message read back and its archive
// opened with unzip, and the failure codes of a real server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "report/iso2022jp.h"
#include "report/mail_base64.h"
#include "report/mail_sender.h"
#include "diag/diag_log.h"
#include "report/survey_mail.h"
#include "support/lab_inventory.h"
#include "support/file_text.h"

using namespace vela;
namespace fs = std::filesystem;

namespace {

std::string Lab(const std::string& key) { return LabInventory::Get().Value("service", key); }

std::set<std::string> Messages() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Lab("smtp_maildir"), ec))
    if (e.path().extension() == ".eml") names.insert(e.path().string());
  return names;
}

// The one message stored since BEFORE, or "" when there is none.
std::string NewMessage(const std::set<std::string>& before) {
  for (const std::string& name : Messages())
    if (!before.count(name)) return name;
  return std::string();
}

// The value of header NAME ("Subject") in MESSAGE.
std::string Header(const std::string& message, const std::string& name) {
  const std::string key = "\r\n" + name + ": ";
  size_t at = message.find(key);
  if (at == std::string::npos) return std::string();
  at += key.size();
  return message.substr(at, message.find("\r\n", at) - at);
}

class SurveyMailLab : public testing::Test {
 protected:
  void SetUp() override {
    if (!LabInventory::Get().Loaded() || Lab("smtp_host").empty())
      GTEST_FAIL() << "no lab inventory: run inside the household lab";
    unsetenv("SSL_CERT_FILE");  // the lab CA is trusted only where a test says so
    SetDiagThreshold(DiagLevel::kVerbose);  // the tests read the mail dialogue
    unsetenv("VELA_CA_FILE");
  }
  SurveyReportInputs Inputs(const std::string& portKey) {
    SurveyReportInputs in;
    in.customerName = "山田太郎";
    in.licenceNumber = "LN-0042";
    // A route text the size of a real one (hop lines that do not compress
    // away), so that the encoded archive runs over many lines.
    in.routeCheckText = "traceroute to service\r\n";
    for (int hop = 1; hop <= 60; ++hop)
      in.routeCheckText += " " + std::to_string(hop) + "  10.77." + std::to_string(hop * 37 % 251) + "." +
                           std::to_string(hop * 91 % 253) + "  " + std::to_string(hop * 0.173) + " ms\r\n";
    in.portCheckText = "TCP,8443,OK";
    in.detectionText = "IPアドレス,MACアドレス\r\n192.168.77.21,02:77:00:00:00:15\r\n";
    in.executed = kStepRouteCheck | kStepPortCheck | kStepDetection;
    in.succeeded = kStepPortCheck | kStepDetection;
    in.sendOnCompletion = true;
    in.mail.smtpServerAddress = Lab("smtp_host");
    in.mail.smtpServerPort = std::atoi(Lab(portKey).c_str());
    in.mail.ssl = true;
    in.mail.userId = Lab("smtp_user");
    in.mail.password2 = Lab("smtp_password");
    in.mail.zippass = "8080";
    in.mail.sendFrom = "survey@home.lan";
    in.mail.sendTo = {"desk@provider.example"};
    in.mail.subject = "Vela診断 %V %Y";
    in.mail.text = "%T %R";
    return in;
  }
  SurveyMailOptions Options(int pausePercent = 100) {
    SurveyMailOptions o;
    o.tempDirectory = fs::current_path().string();
    o.senderOverrides.Set("caFile", Lab("ca_cert"));
    o.senderOverrides.Set("pausePercent", int32_t{pausePercent});
    return o;
  }
  MailSendRequest Request(const std::string& portKey) {
    MailSendRequest r;
    r.from = "survey@home.lan";
    r.recipients = {"desk@provider.example"};
    r.server = Lab("smtp_host");
    r.port = std::atoi(Lab(portKey).c_str());
    r.userId = Lab("smtp_user");
    r.password = Lab("smtp_password");
    r.useTls = true;
    r.subject = "lab";
    r.body = "body\r\n";
    return r;
  }
};

TEST_F(SurveyMailLab, SendsOverSmtpsWithEachMechanismAndTheArchiveOpens) {
  struct Case {
    const char* portKey;
    const char* mechanism;
  } cases[] = {{"smtps_port", "CRAM-MD5"}, {"smtps_nocram_port", "PLAIN"}};
  for (const Case& c : cases) {
    const auto before = Messages();
    const SurveyReportInputs in = Inputs(c.portKey);
    const SurveyMailResult r = SendSurveyMail(in, Options());
    ASSERT_EQ(r.mailCode, 0) << c.portKey;
    EXPECT_TRUE(r.delivered);
    EXPECT_TRUE(fs::is_empty(r.reportFolder));
    const std::string eml = NewMessage(before);
    ASSERT_FALSE(eml.empty()) << c.portKey;
    const std::string json = vela_test::ReadFileText(eml.substr(0, eml.size() - 4) + ".json");
    EXPECT_NE(json.find(c.mechanism), std::string::npos) << json;
    EXPECT_NE(json.find("desk@provider.example"), std::string::npos) << json;

    const std::string message = "\r\n" + vela_test::ReadFileText(eml);
    EXPECT_EQ(Header(message, "From"), "survey@home.lan");
    EXPECT_EQ(Header(message, "To"), "desk@provider.example");
    EXPECT_EQ(Header(message, "X-Mailer"), "QRZ VelaServeyTool");
    EXPECT_EQ(Header(message, "Message-ID"), r.messageId);
    // The subject word decodes to the ISO-2022-JP form of the built subject.
    const std::string word = Header(message, "Subject");
    const std::string prefix = "=?ISO-2022-JP?B?";
    ASSERT_EQ(word.rfind(prefix, 0), 0u) << word;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(MailBase64Decode(word.substr(prefix.size(), word.size() - prefix.size() - 2)),
              Utf8ToIso2022jp("Vela診断 3.1.0 " + std::to_string(1900 + local.tm_year)));
    // The body is the customer lines in ISO-2022-JP.
    const std::string body = Utf8ToIso2022jp("お客様名： 山田太郎\r\nライセンスNo.： LN-0042\r\n");
    EXPECT_NE(message.find("\r\n\r\n" + body + "\r\n"), std::string::npos);
    // The attachment is survey.zip; unzip opens it with the archive password.
    const std::string marker = "filename=\"survey.zip\"\r\n\r\n";
    const size_t at = message.find(marker);
    ASSERT_NE(at, std::string::npos);
    const size_t start = at + marker.size();
    const std::string zip = MailBase64Decode(message.substr(start, message.find("\r\n\r\n", start) - start));
    const std::string dir = fs::current_path().string() + "/" + c.portKey;
    fs::create_directories(dir);
    std::ofstream(dir + "/got.zip", std::ios::binary) << zip;
    ASSERT_EQ(std::system(("cd '" + dir + "' && unzip -qq -o -P 8080 got.zip").c_str()), 0);
    EXPECT_EQ(vela_test::ReadFileText(dir + "/survey.txt"), BuildSurveyFileText(in));
    EXPECT_NE(vela_test::ReadFileText(dir + "/survey.txt").find("--- 経路確認診断結果 [失敗] ---"), std::string::npos);
  }
}

TEST_F(SurveyMailLab, RefusedRecipientGivesThreeAfterEveryAttempt) {
  const auto before = Messages();
  MailSendRequest r = Request("smtps_port");
  r.recipients = {"nobody@" + Lab("reject_domain")};
  PropertyMap m;
  m.Set("caFile", Lab("ca_cert"));
  m.Set("pausePercent", int32_t{5});
  testing::internal::CaptureStderr();
  EXPECT_EQ(SendMail(r, m), kMailDeliveryFailed);
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_EQ(NewMessage(before), "");
  size_t rcpt = 0;
  for (size_t p = diag.find("RCPT TO:\n"); p != std::string::npos; p = diag.find("RCPT TO:\n", p + 1)) ++rcpt;
  EXPECT_EQ(rcpt, 10u);
}

TEST_F(SurveyMailLab, NoRecipientGivesThreeAtOnce) {
  MailSendRequest r = Request("smtps_port");
  r.recipients.clear();
  PropertyMap m;
  m.Set("caFile", Lab("ca_cert"));
  m.Set("pausePercent", int32_t{5});
  testing::internal::CaptureStderr();
  EXPECT_EQ(SendMail(r, m), kMailDeliveryFailed);
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_NE(diag.find("宛先が設定されていないです"), std::string::npos);
  EXPECT_EQ(diag.find("login - 1"), diag.rfind("login - 1"));  // one attempt only
}

TEST_F(SurveyMailLab, UnreachableBusyAndUntrustedServersGiveOne) {
  PropertyMap m;
  m.Set("caFile", Lab("ca_cert"));
  m.Set("pausePercent", int32_t{5});
  MailSendRequest refused = Request("smtps_port");
  refused.server = Lab("ip");
  refused.port = std::atoi(Lab("tcp_refused").c_str());
  EXPECT_EQ(SendMail(refused, m), kMailConnectFailed);

  MailSendRequest busy = Request("smtp_busy_port");
  busy.useTls = false;
  EXPECT_EQ(SendMail(busy, m), kMailConnectFailed);

  PropertyMap no_ca;
  no_ca.Set("pausePercent", int32_t{5});
  no_ca.Set("retrySendCount", int32_t{2});
  testing::internal::CaptureStderr();
  EXPECT_EQ(SendMail(Request("smtps_port"), no_ca), kMailConnectFailed);
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_NE(diag.find("certification failed"), std::string::npos) << diag;
}

}  // namespace
