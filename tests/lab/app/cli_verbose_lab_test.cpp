// vela-survey-cli's diagnostic channel in the lab: --verbose shows the mail
// dialogue with the lab's SMTP server on standard error but never the password,
// an AUTH argument or a challenge answer; without it no diagnostic line shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lab/app/lab_survey.h"
#include "report/mail_base64.h"
#include "report/mail_digest.h"

using namespace lab_survey;
using namespace vela;

namespace {

class CliVerboseLab : public CliLab {
 protected:
  // A survey that reaches its mail stage; SMTP_PORT_KEY picks the lab's SMTPS
  // port (and with it the AUTH mechanism the server offers).
  CliRun Survey(const std::string& smtp_port_key, const std::string& options) {
    dirs_.WriteSettings({{"TCP", "tcp_open"}});
    const fs::path current = fs::path(Service("www_dir")) / "settings.xml";
    std::string xml = vela_test::ReadFileText(current);
    const std::string from = "<smtpServerPort>" + Service("smtps_port") + "<";
    const size_t at = xml.find(from);
    if (at != std::string::npos) xml.replace(at, from.size(), "<smtpServerPort>" + Service(smtp_port_key) + "<");
    std::ofstream(current) << xml;
    return RunCli(dirs_, "--mode 1 --send --customer 'ラボ 太郎' --licence LAB0012345 " + options);
  }
};

// Whether TEXT holds a line that is one of the mail dialogue's own.
bool HasDialogueLine(const std::string& text) {
  for (const char* mark : {"C: EHLO", "C: MAIL FROM:", "C: AUTH", "auth_cram_md5", "login - 1", "exec_mail"})
    if (text.find(mark) != std::string::npos) return true;
  return false;
}

TEST_F(CliVerboseLab, VerboseShowsTheMailDialogueWithoutCredentials) {
  const std::string user = Service("smtp_user");
  const std::string password = Service("smtp_password");
  ASSERT_FALSE(password.empty());
  for (const char* port_key : {"smtps_port", "smtps_nocram_port"}) {
    SCOPED_TRACE(port_key);
    const auto before = Mails();
    CliRun r = Survey(port_key, "--verbose");
    ASSERT_FALSE(NewMail(before).empty()) << r.err;
    for (const char* line :
         {"C: EHLO [127.0.0.1]", "C: MAIL FROM:<survey-tool@home.lan>", "C: RCPT TO:<support@vela.example>", "C: DATA"})
      EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    // The secrets: the password in every form the client sends it.
    std::vector<std::string> secrets = {password, MailBase64Encode(password),
                                        MailBase64Encode(user + std::string(1, '\0') + user + std::string(1, '\0') +
                                                         password)};
    if (std::string(port_key) == "smtps_port") {
      // CRAM-MD5: the server's challenge is shown, the client's answer is not.
      const size_t ask = r.err.find("C: AUTH CRAM-MD5\n");
      ASSERT_NE(ask, std::string::npos) << r.err;
      const size_t challenge = r.err.find("334 ", ask);
      ASSERT_NE(challenge, std::string::npos) << r.err;
      const std::string b64 = r.err.substr(challenge + 4, r.err.find('\n', challenge) - challenge - 4);
      secrets.push_back(MailBase64Encode(user + " " + HmacMd5Hex(password, MailBase64Decode(b64))));
      EXPECT_NE(r.err.find("C: ****"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find("C: AUTH PLAIN ****"), std::string::npos) << r.err;
    }
    for (const std::string& secret : secrets) {
      EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
      EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    }
  }
}

TEST_F(CliVerboseLab, WithoutVerboseNoDiagnosticLineShows) {
  const auto before = Mails();
  CliRun r = Survey("smtps_port", "");
  ASSERT_FALSE(NewMail(before).empty()) << r.err;
  EXPECT_FALSE(HasDialogueLine(r.err)) << r.err;
  EXPECT_FALSE(HasDialogueLine(r.out)) << r.out;
  for (const char* diag : {"WinHTTP: ", "CheckPorts: ", "LoadSurveySettings: "}) {
    EXPECT_EQ(r.err.find(diag), std::string::npos) << diag << "\n" << r.err;
    EXPECT_EQ(r.out.find(diag), std::string::npos) << diag;
  }
}

}  // namespace
