// SendSurveyMail: the delivery of the survey by mail. Writes "survey.txt" into
// the report folder, archives it with the archive password, sends the mail
// with the archive attached, and removes both files on every path.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "report/mail_message.h"
#include "report/survey_report.h"
#include "server/property_map.h"

namespace vela {

struct SurveyMailOptions {
  // Folder that holds the report folder; empty = TMPDIR, else /tmp.
  std::string tempDirectory;
  // Decrypts "password1"; empty = the text cipher in CTR mode with the
  // deployment key. The answer is cut at its first NUL byte.
  std::function<std::string(const std::string&)> decryptPassword1;
  // Passed to SendMailEx (time-outs, retries, pauses, "caFile"). Without a
  // "caFile" the deployment settings' CA file is used.
  PropertyMap senderOverrides;
  // Local time of the subject; empty = now.
  std::optional<std::tm> now;
  MailRandom random = DefaultMailRandom();
};

// Steps the delivery reached, for the page and the diagnostics.
struct SurveyMailResult {
  int mailCode = -1;          // SendMail's code; -1 when no mail was attempted
  bool archived = false;      // "survey.zip" was made
  bool delivered = false;     // the mail was sent (delivered flag, quit mode 2)
  bool showFailure = false;   // the page shows message 120
  bool startAutoExitTimer = false;  // the page starts timer 2500, 1000 ms
  std::string messageId;
  std::string reportFolder;
};

// The password for SMTP AUTH: "password2" when set, else the decrypted "password1".
std::string ChooseMailPassword(const MailSettings& mail,
                               const std::function<std::string(const std::string&)>& decrypt);

// TLS is on when "ssl" says so or the port is 465.
bool MailUsesTls(const MailSettings& mail);

SurveyMailResult SendSurveyMail(const SurveyReportInputs& in,
                                const SurveyMailOptions& options = {});

}  // namespace vela
