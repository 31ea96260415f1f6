// The mail sender against a scripted SMTP server on 127.0.0.1 over TLS: AUTH
// choice, result codes of every stage, retries, time-outs, certificate checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "report/mail_base64.h"
#include "report/mail_digest.h"
#include "report/mail_sender.h"
#include "scripted_mail_server.h"

using namespace vela;
using vela_test::GoodSmtp;
using vela_test::ScriptConn;
using vela_test::ScriptedMailServer;

namespace {

class MailSenderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::current_path().string();
    ASSERT_TRUE(vela_test::MakeTestCertificate(dir_, "mailtest"));
    ASSERT_TRUE(vela_test::MakeTestCertificate(dir_, "stranger"));
  }
  static std::string Cert() { return dir_ + "/mailtest.crt"; }
  static std::string Key() { return dir_ + "/mailtest.key"; }

  MailSendRequest Request(int port) {
    MailSendRequest r;
    r.from = "survey@example.test";
    r.recipients = {"desk@example.test"};
    r.server = "127.0.0.1";
    r.port = port;
    r.userId = "user";
    r.password = "secret";
    r.useTls = true;
    r.subject = "件名";
    r.body = "お客様名： Sato\r\n";
    r.attachment = "PK-bytes";
    return r;
  }
  PropertyMap Fast(int attempts = 10, int timeoutMs = 3000) {
    PropertyMap m;
    m.Set("pausePercent", int32_t{0});
    m.Set("timeout", int32_t{timeoutMs});
    m.Set("retrySendCount", int32_t{attempts});
    m.Set("caFile", Cert());
    return m;
  }
  static std::vector<std::string> Commands(ScriptedMailServer& s, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : s.Received())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  static std::string dir_;
};
std::string MailSenderTest::dir_;

TEST_F(MailSenderTest, ChoosesStrongestOfferedMechanism) {
  struct Case {
    std::vector<std::string> ehlo;
    std::string expected;  // the AUTH command's start, "" for none
  } cases[] = {
      {{"AUTH LOGIN PLAIN"}, "AUTH PLAIN "},
      {{"8BITMIME", "AUTH LOGIN PLAIN CRAM-MD5"}, "AUTH CRAM-MD5"},
      {{"AUTH LOGIN"}, "AUTH LOGIN"},
      {{"SIZE 1000", "8BITMIME"}, ""},
  };
  for (const Case& c : cases) {
    ScriptedMailServer* self = nullptr;
    ScriptedMailServer server(GoodSmtp(self, c.ehlo), Cert(), Key());
    self = &server;
    EXPECT_EQ(SendMail(Request(server.Port()), Fast()), kMailSent) << c.expected;
    auto auth = Commands(server, "AUTH");
    if (c.expected.empty()) {
      EXPECT_TRUE(auth.empty());
    } else {
      ASSERT_EQ(auth.size(), 1u);
      EXPECT_EQ(auth[0].rfind(c.expected, 0), 0u) << auth[0];
    }
    EXPECT_EQ(server.Data().size(), 1u);
    EXPECT_EQ(Commands(server, "EHLO"), std::vector<std::string>{"EHLO [127.0.0.1]"});
  }
}

TEST_F(MailSenderTest, AuthenticationAnswersAreExact) {
  {  // PLAIN: user, NUL, user, NUL, password
    ScriptedMailServer* self = nullptr;
    ScriptedMailServer server(GoodSmtp(self), Cert(), Key());
    self = &server;
    ASSERT_EQ(SendMail(Request(server.Port()), Fast()), kMailSent);
    EXPECT_EQ(Commands(server, "AUTH")[0],
              "AUTH PLAIN " + MailBase64Encode(std::string("user\0user\0secret", 16)));
  }
  {  // CRAM-MD5: user, space, HMAC-MD5 of the challenge keyed with the password
    ScriptedMailServer* self = nullptr;
    ScriptedMailServer server(GoodSmtp(self, {"AUTH CRAM-MD5"}), Cert(), Key());
    self = &server;
    ASSERT_EQ(SendMail(Request(server.Port()), Fast()), kMailSent);
    const auto lines = server.Received();
    auto it = std::find(lines.begin(), lines.end(), "AUTH CRAM-MD5");
    ASSERT_NE(it, lines.end());
    ASSERT_NE(it + 1, lines.end());
    EXPECT_EQ(MailBase64Decode(*(it + 1)), "user " + HmacMd5Hex("secret", "<12345.6789@test>"));
  }
  // The RFC 2195 example.
  EXPECT_EQ(HmacMd5Hex("tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>"),
            "b913a602c7eda7a495b4e6e7334d3890");
}

TEST_F(MailSenderTest, EnvelopeAndMessageForThreeRecipients) {
  ScriptedMailServer* self = nullptr;
  ScriptedMailServer server(GoodSmtp(self), Cert(), Key());
  self = &server;
  MailSendRequest r = Request(server.Port());
  r.recipients = {"a@example.test", "b@example.test", "c@example.test"};
  const MailSendOutcome out = SendMailEx(r, Fast());
  ASSERT_EQ(out.code, kMailSent);
  EXPECT_EQ(Commands(server, "MAIL FROM:"), std::vector<std::string>{"MAIL FROM:<survey@example.test>"});
  EXPECT_EQ(Commands(server, "RCPT TO:"),
            (std::vector<std::string>{"RCPT TO:<a@example.test>", "RCPT TO:<b@example.test>",
                                      "RCPT TO:<c@example.test>"}));
  ASSERT_EQ(server.Data().size(), 1u);
  const std::string data = server.Data()[0];
  EXPECT_NE(data.find("To: a@example.test\r\n"), std::string::npos);
  EXPECT_EQ(data.find("b@example.test"), std::string::npos);
  EXPECT_NE(data.find("Message-ID: " + out.messageId + "\r\n"), std::string::npos);
  EXPECT_NE(out.messageId.find("@127.0.0.1>"), std::string::npos);
  EXPECT_EQ(Commands(server, "QUIT").size(), 1u);
}

// A server that fails at one stage, for the result code table.
ScriptedMailServer::Script FailingSmtp(const std::string& stage) {
  return [stage](ScriptConn& c, int) {
    if (stage == "greeting") {
      c.Line("554 no service");
      return;
    }
    if (stage == "silent") {
      std::string ignored;
      c.ReadLine(ignored);  // waits for the client to give up
      return;
    }
    c.Line("220 test");
    std::string line;
    while (c.ReadLine(line)) {
      if (line.rfind("EHLO", 0) == 0) {
        if (stage == "garbage") {
          c.Line("hello there");
          continue;
        }
        if (stage == "endless") {
          // A reply that never ends; stops once the client has hung up.
          for (int i = 0; i < 200000 && c.Write("250-and more\r\n"); ++i) {
          }
          return;
        }
        c.Line("250-test");
        c.Line("250 AUTH PLAIN");
      } else if (line.rfind("AUTH", 0) == 0) {
        c.Line(stage == "auth" ? "535 bad credentials" : stage == "auth-busy" ? "454 try later" : "235 ok");
      } else if (line.rfind("MAIL", 0) == 0) {
        if (stage == "drop") return;
        c.Line("250 ok");
      } else if (line.rfind("RCPT", 0) == 0) {
        c.Line(stage == "rcpt" ? "550 no such user" : "250 ok");
      } else if (line == "QUIT") {
        c.Line("221 bye");
        return;
      } else {
        c.Line("500 what");
      }
    }
  };
}

TEST_F(MailSenderTest, EachFailingStageGivesItsCodeAfterEveryAttempt) {
  struct Case {
    std::string stage;
    int attempts;
    int timeoutMs;
    int code;
    bool quitSent;
    int connections;  // 0: one per attempt
  } cases[] = {
      {"greeting", 10, 3000, kMailConnectFailed, false, 0},
      {"garbage", 3, 3000, kMailLoginFailed, true, 0},
      {"auth", 3, 3000, kMailLoginFailed, true, 1},  // refused credentials are not tried again
      {"auth-busy", 3, 3000, kMailLoginFailed, true, 0},
      {"endless", 2, 3000, kMailLoginFailed, false, 0},  // its QUIT is never read
      {"rcpt", 10, 3000, kMailDeliveryFailed, false, 0},
      {"drop", 3, 3000, kMailDeliveryFailed, false, 0},
      {"silent", 2, 300, kMailConnectFailed, false, 0},
  };
  for (const Case& c : cases) {
    ScriptedMailServer server(FailingSmtp(c.stage), Cert(), Key());
    EXPECT_EQ(SendMail(Request(server.Port()), Fast(c.attempts, c.timeoutMs)), c.code) << c.stage;
    const int connections = c.connections != 0 ? c.connections : c.attempts;
    EXPECT_EQ(server.Connections(), connections) << c.stage;
    EXPECT_EQ(Commands(server, "QUIT").size(), c.quitSent ? size_t(connections) : 0u) << c.stage;
  }
}

TEST_F(MailSenderTest, NoRecipientAnswersThreeAfterTheFirstLogin) {
  ScriptedMailServer* self = nullptr;
  ScriptedMailServer server(GoodSmtp(self), Cert(), Key());
  self = &server;
  MailSendRequest r = Request(server.Port());
  r.recipients.clear();
  EXPECT_EQ(SendMail(r, Fast()), kMailDeliveryFailed);
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_TRUE(Commands(server, "MAIL").empty());
  EXPECT_EQ(Commands(server, "AUTH").size(), 1u);
}

TEST_F(MailSenderTest, UntrustedOrMismatchedCertificateFailsToConnect) {
  {  // a certificate from nobody the client trusts
    ScriptedMailServer server(FailingSmtp("none"), dir_ + "/stranger.crt", dir_ + "/stranger.key");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SendMail(Request(server.Port()), Fast(2)), kMailConnectFailed);
    const std::string diag = testing::internal::GetCapturedStderr();
    EXPECT_NE(diag.find("certification failed"), std::string::npos) << diag;
    EXPECT_TRUE(server.Received().empty());
  }
  {  // trusted, but issued for another name
    ASSERT_TRUE(vela_test::MakeTestCertificate(dir_, "othername", "DNS:mail.other.test"));
    ScriptedMailServer server(FailingSmtp("none"), dir_ + "/othername.crt", dir_ + "/othername.key");
    PropertyMap m = Fast(1);
    m.Set("caFile", dir_ + "/othername.crt");
    EXPECT_EQ(SendMail(Request(server.Port()), m), kMailConnectFailed);
    EXPECT_TRUE(server.Received().empty());
  }
}

TEST_F(MailSenderTest, UnreachableServerAndPlainWithoutTls) {
  int port;
  {
    ScriptedMailServer closed(FailingSmtp("none"));
    port = closed.Port();
  }
  EXPECT_EQ(SendMail(Request(port), Fast()), kMailConnectFailed);
  MailSendRequest unresolvable = Request(port);
  unresolvable.server = "no-such-host.invalid";
  EXPECT_EQ(SendMail(unresolvable, Fast(1)), kMailConnectFailed);
  // A plain server sends fine with TLS off.
  ScriptedMailServer* self = nullptr;
  ScriptedMailServer plain(GoodSmtp(self));
  self = &plain;
  MailSendRequest r = Request(plain.Port());
  r.useTls = false;
  EXPECT_EQ(SendMail(r, Fast()), kMailSent);
}

TEST_F(MailSenderTest, ZeroAttemptsAnswersSix) {
  EXPECT_EQ(SendMail(Request(1), Fast(0)), kMailNotAttempted);
}

TEST_F(MailSenderTest, LineBreakInAnAddressIsRefusedBeforeItIsSent) {
  ScriptedMailServer* self = nullptr;
  ScriptedMailServer server(GoodSmtp(self), Cert(), Key());
  self = &server;
  MailSendRequest r = Request(server.Port());
  r.recipients = {"desk@example.test>\r\nRCPT TO:<evil@example.test"};
  EXPECT_EQ(SendMail(r, Fast(1)), kMailDeliveryFailed);
  EXPECT_TRUE(Commands(server, "RCPT").empty());
  EXPECT_TRUE(server.Data().empty());
}

TEST_F(MailSenderTest, PasswordNeverReachesTheDiagnostics) {
  ScriptedMailServer* self = nullptr;
  ScriptedMailServer server(GoodSmtp(self, {"AUTH LOGIN"}), Cert(), Key());
  self = &server;
  MailSendRequest r = Request(server.Port());
  r.password = "Pa55-unique-word";
  testing::internal::CaptureStderr();
  EXPECT_EQ(SendMail(r, Fast()), kMailSent);
  const std::string diag = testing::internal::GetCapturedStderr();
  EXPECT_EQ(diag.find(r.password), std::string::npos);
  EXPECT_EQ(diag.find(MailBase64Encode(r.password)), std::string::npos);
}

// POP3 around the send: login, then the sent message is found and deleted.
TEST_F(MailSenderTest, Pop3LoginSearchAndDelete) {
  for (bool apop : {false, true}) {
    ScriptedMailServer* smtp_self = nullptr;
    ScriptedMailServer smtp(GoodSmtp(smtp_self), Cert(), Key());
    smtp_self = &smtp;
    ScriptedMailServer pop3(
        [&smtp, apop](ScriptConn& c, int) {
          c.Line(apop ? "+OK POP3 ready <1896.697170952@dbc.mtview.ca.us>" : "+OK POP3 ready");
          std::string line;
          while (c.ReadLine(line)) {
            if (line == "STAT") {
              c.Line(smtp.Data().empty() ? "+OK 0 0" : "+OK 2 400");
            } else if (line == "LIST") {
              c.Line("+OK");
              c.Line("1 200");
              c.Line("2 200");
              c.Line(".");
            } else if (line.rfind("TOP ", 0) == 0) {
              c.Line("+OK");
              if (line.rfind("TOP 2 ", 0) == 0 && !smtp.Data().empty()) {
                const std::string d = smtp.Data()[0];
                size_t a = d.find("X-Mailer: ");
                c.Line(d.substr(a, d.find("\r\n", a) - a));
                size_t b = d.find("Message-ID: ");
                c.Line(d.substr(b, d.find("\r\n", b) - b));
              } else {
                c.Line("Subject: other");
              }
              c.Line(".");
            } else if (line == "QUIT") {
              c.Line("+OK bye");
              return;
            } else {
              c.Line("+OK");
            }
          }
        },
        Cert(), Key());
    PropertyMap m = Fast();
    m.Set("pop3Server", "127.0.0.1");
    m.Set("pop3Port", int32_t{pop3.Port()});
    m.Set("pop3UserName", "popuser");
    m.Set("pop3Password", "tanstaaf");
    MailSendRequest r = Request(smtp.Port());
    const MailSendOutcome out = SendMailEx(r, m);
    EXPECT_EQ(out.code, kMailSent);
    EXPECT_EQ(out.pop3Login, 0);
    EXPECT_EQ(out.pop3Search, 0);
    const auto lines = pop3.Received();
    if (apop) {
      EXPECT_EQ(lines[0], "APOP popuser c4c9334bac560ecc979e58001b3e22fb");
    } else {
      EXPECT_EQ(lines[0], "USER popuser");
      EXPECT_EQ(lines[1], "PASS tanstaaf");
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DELE 2"), lines.end());
  }
}

TEST_F(MailSenderTest, Pop3SucceedsOnlyOnPlusOkAndBoundsItsAnswers) {
  struct Case {
    const char* name;
    const char* greeting;
    const char* userReply;
    bool endlessList;
    int login;
    int search;  // -1 not run
  } cases[] = {
      {"maybe greeting", "maybe", "+OK", false, kMailConnectFailed, -1},
      {"+OKAY greeting", "+OKAY", "+OK", false, kMailConnectFailed, -1},
      {"maybe to USER", "+OK ready", "maybe", false, kMailLoginFailed, -1},
      {"endless LIST", "+OK ready", "+OK", true, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMailServer* smtp_self = nullptr;
    ScriptedMailServer smtp(GoodSmtp(smtp_self), Cert(), Key());
    smtp_self = &smtp;
    ScriptedMailServer pop3(
        [&c](ScriptConn& conn, int) {
          conn.Line(c.greeting);
          std::string line;
          while (conn.ReadLine(line)) {
            if (line.rfind("USER", 0) == 0) {
              conn.Line(c.userReply);
            } else if (line == "STAT") {
              conn.Line("+OK 1 100");
            } else if (line == "LIST" && c.endlessList) {
              conn.Line("+OK");
              for (int i = 0; i < 300000 && conn.Write("1 100\r\n"); ++i) {
              }
              return;
            } else {
              conn.Line("+OK");
            }
          }
        },
        Cert(), Key());
    PropertyMap m = Fast();
    m.Set("pop3Server", "127.0.0.1");
    m.Set("pop3Port", int32_t{pop3.Port()});
    m.Set("pop3UserName", "popuser");
    m.Set("pop3Password", "pw");
    m.Set("retryCount", int32_t{1});
    const MailSendOutcome out = SendMailEx(Request(smtp.Port()), m);
    EXPECT_EQ(out.code, kMailSent);
    EXPECT_EQ(out.pop3Login, c.login);
    EXPECT_EQ(out.pop3Search, c.search);
  }
}

}  // namespace
