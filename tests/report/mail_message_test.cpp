// The survey mail's bytes against golden files, and the generated identifiers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "report/mail_base64.h"
#include "report/mail_message.h"
#include "support/file_text.h"

using namespace vela;

namespace {

std::string Fixture(const std::string& name) {
  return std::string(VELA_TEST_DATA_DIR) + "/report/fixtures/" + name;
}

// Numbers 0x0001, 0x0002, ... so that identifiers are stable.
MailRandom Counting() {
  auto n = std::make_shared<unsigned>(0);
  return [n] { return ++*n; };
}

MailMessageInputs Inputs() {
  MailMessageInputs in;
  in.from = "survey@example.test";
  in.to = "desk@example.test";
  in.recipients = {"desk@example.test"};
  in.subject = "Vela診断 3.1.0 2019/01/30";
  in.body = "お客様名： Sato\r\nライセンスNo.： 12345\r\n";
  MailRandom r = Counting();
  in.messageId = MakeMessageId("smtp.example.test", r);
  in.boundary = MakeBoundary(r);
  return in;
}

void ExpectGolden(const std::string& message, const std::string& name) {
  const std::string path = Fixture(name);
  if (std::getenv("VELA_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << message;
  }
  EXPECT_EQ(message, vela_test::ReadFileText(path)) << name;
}

TEST(MailMessage, GoldenWithOneAttachment) {
  MailMessageInputs in = Inputs();
  for (int i = 0; i < 64; ++i) in.attachment.push_back(static_cast<char>(i * 7));
  ExpectGolden(ComposeMailMessage(in), "mail_attachment.eml");
}

TEST(MailMessage, GoldenWithoutAttachment) {
  ExpectGolden(ComposeMailMessage(Inputs()), "mail_no_attachment.eml");
}

TEST(MailMessage, GoldenWithThreeRecipients) {
  MailMessageInputs in = Inputs();
  in.to.clear();
  in.recipients = {"a@example.test", "b@example.test", "c@example.test"};
  in.attachment = "PK";
  ExpectGolden(ComposeMailMessage(in), "mail_three_recipients.eml");
}

TEST(MailMessage, NoRecipientHasNoToLine) {
  MailMessageInputs in = Inputs();
  in.to.clear();
  in.recipients.clear();
  const std::string m = ComposeMailMessage(in);
  EXPECT_EQ(m.find("To:"), std::string::npos);
  EXPECT_EQ(m.rfind("From: survey@example.test\r\nSubject: ", 0), 0u);
}

// A report line of its own "." (a device named ".") would end the message at
// the server; the body's lines starting with "." are doubled, nothing else.
TEST(MailMessage, BodyLinesStartingWithADotAreStuffed) {
  EXPECT_EQ(DotStuff(".\r\n..x\r\na.b\r\n.\n"), "..\r\n...x\r\na.b\r\n..\n");
  EXPECT_EQ(DotStuff(""), "");
  MailMessageInputs in = Inputs();
  in.body = "機器名\r\n.\r\n.hidden,NAS\r\n";
  const std::string m = ComposeMailMessage(in);
  EXPECT_NE(m.find("\r\n..\r\n..hidden,NAS\r\n"), std::string::npos) << m;
  EXPECT_EQ(m.find("\r\n.\r\n"), m.size() - 5) << "only the end of the message is a lone dot";
}

TEST(MailMessage, IdentifierForms) {
  MailRandom r = Counting();
  EXPECT_EQ(MakeMessageId("mx.test", r), "<0001000200030004.0005000600070008@mx.test>");
  EXPECT_EQ(MakeBoundary(r), "velasurveytool0009000a000b");
  MailRandom top = [] { return 32767u; };
  EXPECT_EQ(MakeBoundary(top), "velasurveytool7fff7fff7fff");
}

TEST(MailMessage, SubjectWordFitsItsBuffer) {
  EXPECT_EQ(EncodeMailSubject("abc"), "=?ISO-2022-JP?B?" + MailBase64Encode("abc") + "?=");
  std::string long_subject;
  for (int i = 0; i < 100; ++i) long_subject += "診";
  const std::string word = EncodeMailSubject(long_subject);
  EXPECT_LE(word.size(), 255u);
  const std::string prefix = "=?ISO-2022-JP?B?";
  const std::string jis = MailBase64Decode(word.substr(prefix.size(), word.size() - prefix.size() - 2));
  // Whole characters only, and the text ends back in ASCII.
  EXPECT_EQ(jis.rfind("\x1b$B", 0), 0u);
  EXPECT_EQ(jis.substr(jis.size() - 3), "\x1b(B");
  EXPECT_EQ((jis.size() - 6) % 2, 0u);
  EXPECT_GT(jis.size(), 100u);
}

}  // namespace
