// The mail delivery of the completion page.
#include "report/survey_mail.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "report/mail_sender.h"
#include "report/mail_subject.h"
#include "report/report_debug.h"
#include "report/survey_archive.h"
#include "server/text_file_writer.h"
#include "server/app_constants.h"
#include "server/deployment_settings.h"
#include "server/text_cipher.h"

namespace vela {
namespace {

constexpr char kReportFileName[] = "survey.txt";
constexpr char kArchiveFileName[] = "survey.zip";

// The report folder, created private to this user. A folder that exists but
// is a link or someone else's is refused: the report holds customer data.
bool PrepareReportFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    ReportDebugOut("report folder refused: " + folder, DiagLevel::kWarning);
    return false;
  }
  chmod(folder.c_str(), 0700);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string ChooseMailPassword(const MailSettings& mail,
                               const std::function<std::string(const std::string&)>& decrypt) {
  if (!mail.password2.empty()) return mail.password2;
  std::string plain;
  if (decrypt) {
    plain = decrypt(mail.password1);
  } else {
    TextCipher cipher;
    plain = cipher.Decrypt(mail.password1);
  }
  // The enciphered form carries the text's terminating NUL.
  const size_t nul = plain.find('\0');
  if (nul != std::string::npos) plain.resize(nul);
  return plain;
}

bool MailUsesTls(const MailSettings& mail) { return mail.ssl || mail.smtpServerPort == 465; }

SurveyMailResult SendSurveyMail(const SurveyReportInputs& in, const SurveyMailOptions& options) {
  SurveyMailResult result;
  const MailSettings& mail = in.mail;
  result.startAutoExitTimer = in.autoExit;

  const std::string password = ChooseMailPassword(mail, options.decryptPassword1);
  const bool tls = MailUsesTls(mail);
  std::tm now{};
  if (options.now) {
    now = *options.now;
  } else {
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &now);
  }
  const std::string subject = BuildMailSubject(mail.subject, now);
  const std::string body = BuildCustomerLines(in.customerName, in.licenceNumber);

  std::string temp = options.tempDirectory.empty() ? TempDirectory() : options.tempDirectory;
  if (!temp.empty() && temp.back() != '/') temp += '/';
  const std::string folder = temp + kReportFolderName;
  const std::string report_path = folder + "/" + kReportFileName;
  const std::string zip_path = folder + "/" + kArchiveFileName;
  result.reportFolder = folder;

  auto remove_files = [&] {
    std::error_code ignored;
    std::filesystem::remove(report_path, ignored);
    std::filesystem::remove(zip_path, ignored);
  };

  std::string archive;
  if (PrepareReportFolder(folder)) {
    // A report file that cannot be written still leads to an archive attempt.
    if (WriteTextFile(report_path, BuildSurveyFileText(in)) != kWriteTextOk)
      ReportDebugOut("survey.txt could not be written", DiagLevel::kWarning);
    std::string why;
    result.archived = CreateSurveyArchive(zip_path, report_path, kReportFileName, mail.zippass, &why);
    if (!result.archived) ReportDebugOut("archive failed: " + why, DiagLevel::kWarning);
  }
  if (result.archived) {
    std::error_code ignored;
    std::filesystem::remove(report_path, ignored);
    if (!ReadWholeFile(zip_path, archive)) result.archived = false;
  }
  if (!result.archived) {
    remove_files();
    result.showFailure = !in.autoExit;
    return result;
  }

  MailSendRequest request;
  request.from = mail.sendFrom;
  request.recipients = mail.sendTo;
  request.server = mail.smtpServerAddress;
  request.port = mail.smtpServerPort;
  request.userId = mail.userId;
  request.password = password;
  request.useTls = tls;
  request.subject = subject;
  request.body = body;
  request.attachment = std::move(archive);
  PropertyMap overrides = options.senderOverrides;
  if (!overrides.Has("caFile")) {
    const std::string ca = LoadDeploymentSettings().caFile;
    if (!ca.empty()) overrides.Set("caFile", ca);
  }
  const MailSendOutcome outcome = SendMailEx(request, overrides, options.random);
  result.mailCode = outcome.code;
  result.messageId = outcome.messageId;
  result.delivered = outcome.code == kMailSent;
  result.showFailure = !result.delivered && !in.autoExit;
  remove_files();
  return result;
}

}  // namespace vela
