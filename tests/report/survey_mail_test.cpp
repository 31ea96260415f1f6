// SendSurveyMail end to end against a scripted SMTPS server: the attachment
// opens to the expected survey.txt, and no temporary file survives any path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "report/mail_base64.h"
#include "report/survey_mail.h"
#include "scripted_mail_server.h"
#include "support/file_text.h"

using namespace vela;
using vela_test::GoodSmtp;
using vela_test::ScriptConn;
using vela_test::ScriptedMailServer;

namespace {

class SurveyMailTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::current_path().string() + "/" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_ + "/tmp");
    ASSERT_TRUE(vela_test::MakeTestCertificate(dir_, "smtp"));
  }
  SurveyReportInputs Inputs(int port) {
    SurveyReportInputs in;
    in.customerName = "佐藤";
    in.detectionText = "IPアドレス,MACアドレス\r\n";
    in.executed = kStepDetection;
    in.succeeded = kStepDetection;
    in.sendOnCompletion = true;
    in.mail.smtpServerAddress = "127.0.0.1";
    in.mail.smtpServerPort = port;
    in.mail.ssl = true;
    in.mail.userId = "user";
    in.mail.password2 = "secret";
    in.mail.zippass = "4711";
    in.mail.sendFrom = "survey@example.test";
    in.mail.sendTo = {"desk@example.test"};
    in.mail.subject = "診断 %V";
    in.mail.text = "本文 %R";
    return in;
  }
  SurveyMailOptions Options(int attempts = 2) {
    SurveyMailOptions o;
    o.tempDirectory = dir_ + "/tmp";
    o.senderOverrides.Set("pausePercent", int32_t{0});
    o.senderOverrides.Set("timeout", int32_t{3000});
    o.senderOverrides.Set("retrySendCount", int32_t{attempts});
    o.senderOverrides.Set("caFile", dir_ + "/smtp.crt");
    return o;
  }
  bool FolderIsEmpty() {
    const std::string folder = dir_ + "/tmp/VELA SURVEY TOOL2";
    return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
  }
  std::string dir_;
};

TEST_F(SurveyMailTest, SentMailCarriesTheArchiveAndLeavesNoFiles) {
  ScriptedMailServer* self = nullptr;
  ScriptedMailServer server(GoodSmtp(self), dir_ + "/smtp.crt", dir_ + "/smtp.key");
  self = &server;
  const SurveyReportInputs in = Inputs(server.Port());
  const SurveyMailResult r = SendSurveyMail(in, Options());
  EXPECT_EQ(r.mailCode, 0);
  EXPECT_TRUE(r.delivered);
  EXPECT_FALSE(r.showFailure);
  EXPECT_FALSE(r.startAutoExitTimer);
  EXPECT_TRUE(FolderIsEmpty());
  ASSERT_EQ(server.Data().size(), 1u);
  const std::string data = server.Data()[0];
  EXPECT_NE(data.find("Subject: " + EncodeMailSubject("診断 3.1.0") + "\r\n"), std::string::npos);
  // The body is the customer lines only; the template is not sent.
  EXPECT_NE(data.find("\x1b$B$*5RMML>!'\x1b(B \x1b$B:4F#\x1b(B\r\n"), std::string::npos);
  EXPECT_EQ(data.find("K\\J8"), std::string::npos);
  const std::string marker = "filename=\"survey.zip\"\r\n\r\n";
  const size_t at = data.find(marker);
  ASSERT_NE(at, std::string::npos);
  const size_t start = at + marker.size();
  // The Base64 text runs in 76-character lines up to the blank line.
  const std::string zip = MailBase64Decode(data.substr(start, data.find("\r\n\r\n", start) - start));
  std::ofstream(dir_ + "/got.zip", std::ios::binary) << zip;
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && unzip -qq -o -P 4711 got.zip").c_str()), 0);
  EXPECT_EQ(vela_test::ReadFileText(dir_ + "/survey.txt"), BuildSurveyFileText(in));
}

TEST_F(SurveyMailTest, FailedSendRemovesFilesAndTellsThePage) {
  ScriptedMailServer server(
      [](ScriptConn& c, int) {
        c.Line("220 test");
        std::string line;
        while (c.ReadLine(line)) c.Line(line.rfind("RCPT", 0) == 0 ? "550 no" : "250 ok");
      },
      dir_ + "/smtp.crt", dir_ + "/smtp.key");
  SurveyReportInputs in = Inputs(server.Port());
  SurveyMailResult r = SendSurveyMail(in, Options());
  EXPECT_EQ(r.mailCode, 3);
  EXPECT_TRUE(r.archived);
  EXPECT_FALSE(r.delivered);
  EXPECT_TRUE(r.showFailure);
  EXPECT_TRUE(FolderIsEmpty());
  in.autoExit = true;
  r = SendSurveyMail(in, Options());
  EXPECT_FALSE(r.showFailure);
  EXPECT_TRUE(r.startAutoExitTimer);
  EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(SurveyMailTest, ArchiveFailureSendsNothing) {
  ScriptedMailServer* self = nullptr;
  ScriptedMailServer server(GoodSmtp(self), dir_ + "/smtp.crt", dir_ + "/smtp.key");
  self = &server;
  // The report folder's place is taken by a file.
  std::ofstream(dir_ + "/tmp/VELA SURVEY TOOL2") << "x";
  const SurveyMailResult r = SendSurveyMail(Inputs(server.Port()), Options());
  EXPECT_FALSE(r.archived);
  EXPECT_EQ(r.mailCode, -1);
  EXPECT_TRUE(r.showFailure);
  EXPECT_EQ(server.Connections(), 0);
}

TEST(SurveyMailRules, PasswordChoiceAndTls) {
  MailSettings m;
  m.password1 = "cipher";
  m.password2 = "plain";
  auto decrypt = [](const std::string& s) { return "dec-" + s + std::string(1, '\0'); };
  EXPECT_EQ(ChooseMailPassword(m, decrypt), "plain");
  m.password2.clear();
  EXPECT_EQ(ChooseMailPassword(m, decrypt), "dec-cipher");  // the NUL is not part of it
  struct Case {
    bool ssl;
    int port;
    bool tls;
  } cases[] = {{false, 465, true}, {false, 587, false}, {true, 587, true}, {true, 465, true}};
  for (const Case& c : cases) {
    m.ssl = c.ssl;
    m.smtpServerPort = c.port;
    EXPECT_EQ(MailUsesTls(m), c.tls) << c.port;
  }
}

}  // namespace
