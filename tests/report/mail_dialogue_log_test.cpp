// The mail dialogue on the verbose diagnostic channel: commands and replies are
// shown, challenges too, but never a password, an AUTH argument or an answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "diag/diag_log.h"
#include "report/mail_sender.h"
#include "scripted_mail_server.h"

using namespace vela;
using vela_test::GoodSmtp;
using vela_test::ScriptConn;
using vela_test::ScriptedMailServer;

namespace {

class MailDialogueLogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::current_path().string();
    ASSERT_TRUE(vela_test::MakeTestCertificate(dir_, "dialogue"));
  }
  void TearDown() override {
    CloseDiagFile();
    SetDiagThreshold(DiagLevel::kWarning);
  }

  // Sends one mail through SMTP_PORT (and POP3_PORT when not 0) with the
  // channel at THRESHOLD and returns what it wrote.
  std::string SendAndLog(int smtp_port, int pop3_port, DiagLevel threshold) {
    const std::string log = dir_ + "/dialogue.log";
    std::filesystem::remove(log);
    std::string error;
    EXPECT_TRUE(OpenDiagFile(log, &error)) << error;
    SetDiagThreshold(threshold);
    MailSendRequest r;
    r.from = "survey@example.test";
    r.recipients = {"desk@example.test"};
    r.server = "127.0.0.1";
    r.port = smtp_port;
    r.userId = "user";
    r.password = "secret";
    r.useTls = true;
    r.subject = "subject";
    r.body = "body\r\n";
    PropertyMap m;
    m.Set("pausePercent", int32_t{0});
    m.Set("timeout", int32_t{3000});
    m.Set("retrySendCount", int32_t{1});
    m.Set("retryCount", int32_t{1});
    m.Set("caFile", dir_ + "/dialogue.crt");
    if (pop3_port != 0) {
      m.Set("pop3Server", "127.0.0.1");
      m.Set("pop3Port", int32_t{pop3_port});
      m.Set("pop3UserName", "popuser");
      m.Set("pop3Password", "tanstaaf");
    }
    EXPECT_EQ(SendMailEx(r, m).code, kMailSent);
    CloseDiagFile();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::string dir_;
};
std::string MailDialogueLogTest::dir_;

// The arguments a client sent that must stay out of the log: the AUTH PLAIN
// argument, every line answering an AUTH LOGIN or CRAM-MD5 prompt, PASS and APOP.
std::vector<std::string> Secrets(const std::vector<std::string>& received) {
  std::vector<std::string> secrets = {"secret", "tanstaaf"};
  for (size_t i = 0; i < received.size(); ++i) {
    const std::string& line = received[i];
    if (line.rfind("AUTH PLAIN ", 0) == 0) secrets.push_back(line.substr(11));
    if (line.rfind("PASS ", 0) == 0 || line.rfind("APOP ", 0) == 0) secrets.push_back(line.substr(5));
    const bool after_prompt = (i >= 1 && (received[i - 1] == "AUTH LOGIN" || received[i - 1] == "AUTH CRAM-MD5")) ||
                              (i >= 2 && received[i - 2] == "AUTH LOGIN");
    if (after_prompt) secrets.push_back(line);
  }
  return secrets;
}

// A POP3 server that accepts everything and holds no mail.
ScriptedMailServer::Script EmptyPop3(bool apop) {
  return [apop](ScriptConn& c, int) {
    c.Line(apop ? "+OK ready <1896.697170952@dbc.mtview.ca.us>" : "+OK ready");
    std::string line;
    while (c.ReadLine(line)) {
      if (line == "STAT") {
        c.Line("+OK 0 0");
      } else if (line == "LIST") {
        c.Line("+OK");
        c.Line(".");
      } else {
        c.Line("+OK");
        if (line == "QUIT") return;
      }
    }
  };
}

TEST_F(MailDialogueLogTest, VerboseShowsTheDialogueButNoCredentials) {
  struct Case {
    std::vector<std::string> ehlo;
    bool apop;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{"AUTH PLAIN"}, false, {"C: AUTH PLAIN ****", "C: USER popuser", "C: PASS ****"}},
      {{"AUTH LOGIN"}, true, {"C: AUTH LOGIN", "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "C: APOP ****"}},
      {{"AUTH CRAM-MD5"}, false, {"C: AUTH CRAM-MD5", "334 PDEyMzQ1LjY3ODlAdGVzdD4=", "C: ****"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ehlo[0]);
    ScriptedMailServer* self = nullptr;
    ScriptedMailServer smtp(GoodSmtp(self, c.ehlo), dir_ + "/dialogue.crt", dir_ + "/dialogue.key");
    self = &smtp;
    ScriptedMailServer pop3(EmptyPop3(c.apop), dir_ + "/dialogue.crt", dir_ + "/dialogue.key");
    const std::string log = SendAndLog(smtp.Port(), pop3.Port(), DiagLevel::kVerbose);
    for (const char* line : {"220 test ESMTP", "C: EHLO [127.0.0.1]", "C: MAIL FROM:<survey@example.test>",
                                    "C: RCPT TO:<desk@example.test>", "354 go ahead", "250 queued"})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const std::string& line : c.shown) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    std::vector<std::string> received = smtp.Received();
    for (const std::string& line : pop3.Received()) received.push_back(line);
    for (const std::string& secret : Secrets(received))
      EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  }
}

TEST_F(MailDialogueLogTest, QuietByDefault) {
  ScriptedMailServer* self = nullptr;
  ScriptedMailServer smtp(GoodSmtp(self), dir_ + "/dialogue.crt", dir_ + "/dialogue.key");
  self = &smtp;
  EXPECT_EQ(SendAndLog(smtp.Port(), 0, DiagLevel::kWarning), "");
}

}  // namespace
