// The delivery record and the keeping of an unsent report.
#include "app/survey_delivery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/kept_survey.h"
#include "dis/base/state_folder.h"
#include "report/mail_sender.h"
#include "report/survey_archive.h"

namespace vela {
namespace {

// The settings name the server; a control character in it must not reach a
// terminal or split a line.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

void SetReasons(SurveyDelivery& d, const SurveyMailResult& r) {
  const std::string server = Printable(d.server);
  if (!r.archived) {
    d.reason = "the report archive could not be made";
    d.reasonText = "報告書のアーカイブを作成できませんでした";
    return;
  }
  switch (r.mailCode) {
    case kMailConnectFailed:
      d.reason = "no connection to the mail server " + server + " (connect, TLS or greeting failed)";
      d.reasonText = "メールサーバー " + server + " に接続できませんでした";
      return;
    case kMailLoginFailed:
      d.reason = "the mail server " + server + " refused the login";
      d.reasonText = "メールサーバー " + server + " がログインを受け付けませんでした";
      return;
    case kMailDeliveryFailed:
      if (d.recipients.empty()) {
        d.reason = "the settings name no recipient";
        d.reasonText = "設定ファイルに宛先がありません";
      } else {
        d.reason = "the mail server " + server + " refused the mail or its recipients";
        d.reasonText = "メールサーバー " + server + " がメールまたは宛先を受け付けませんでした";
      }
      return;
    default:
      d.reason = "no mail could be sent (code " + std::to_string(r.mailCode) + ")";
      d.reasonText = "メールを送信できませんでした (コード " + std::to_string(r.mailCode) + ")";
      return;
  }
}

std::string Stamp(std::time_t at, const char* format) {
  std::tm local{};
  localtime_r(&at, &local);
  char text[32];
  const size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

// Creates PATH new with BYTES, 0600; EEXIST when it is there already.
int WriteNewFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) unlink(path.c_str());
  return error;
}

}  // namespace

SurveyDelivery DescribeDelivery(const SurveyReportInputs& in, const SurveyMailResult& result, std::time_t at) {
  SurveyDelivery d;
  d.sending = true;
  d.finished = true;
  d.delivered = result.delivered;
  d.from = in.mail.sendFrom;
  d.recipients = in.mail.sendTo;
  d.server = in.mail.smtpServerAddress + ":" + std::to_string(in.mail.smtpServerPort);
  d.messageId = result.messageId;
  d.at = at;
  d.mailCode = result.mailCode;
  if (!d.delivered) SetReasons(d, result);
  return d;
}

std::string DeliveryTimeText(std::time_t at) { return Stamp(at, "%Y-%m-%d %H:%M:%S"); }

std::string UnsentReportFolder() { return kexStateFolderPeer(); }

KeptReport KeepUnsentReport(const std::string& folder, const SurveyReportInputs& in, std::time_t at) {
  KeptReport kept;
  if (folder.empty()) {
    kept.error = "no folder to keep it in (neither XDG_STATE_HOME nor HOME names one)";
    return kept;
  }
  if (!kexMakeFolderPathPeer(folder, &kept.error)) return kept;
  // A folder that is a link or someone else's is not used: the report holds
  // customer data.
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    kept.error = folder + ": not a folder of this user";
    return kept;
  }
  if ((st.st_mode & 0077) != 0) chmod(folder.c_str(), 0700);

  const std::string base = folder + "/survey-" + Stamp(at, "%Y%m%d-%H%M%S");
  std::string stem;
  int error = EEXIST;
  for (int n = 1; n <= 100 && error == EEXIST; ++n) {
    stem = n == 1 ? base : base + "-" + std::to_string(n);
    error = mkdir(stem.c_str(), 0700) == 0 ? 0 : errno;
  }
  if (error != 0) {
    kept.error = stem + ": " + std::strerror(error);
    return kept;
  }
  kept.folder = stem;
  const std::string report = stem + "/" + kKeptReportName;
  error = WriteNewFile(report, BuildSurveyReportText(in));
  if (error != 0) {
    kept.error = report + ": " + std::strerror(error);
    return kept;
  }
  kept.report = report;
  const std::string results = stem + "/" + kKeptResultsName;
  error = WriteNewFile(results, KeptResultsText(in));
  if (error != 0) kept.error = results + ": " + std::strerror(error);

  // The archive holds what the mail would have carried, under its name.
  const std::string source = stem + "/survey.txt";
  error = WriteNewFile(source, BuildSurveyFileText(in));
  if (error != 0) {
    kept.error = source + ": " + std::strerror(error);
    return kept;
  }
  std::string why;
  const std::string zip = stem + "/" + kKeptArchiveName;
  if (CreateSurveyArchive(zip, source, "survey.txt", in.mail.zippass, &why)) {
    chmod(zip.c_str(), 0600);
    kept.archive = zip;
  } else {
    kept.error = zip + ": " + why;
  }
  unlink(source.c_str());
  return kept;
}

}  // namespace vela
