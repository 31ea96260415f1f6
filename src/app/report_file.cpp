// Saving the report where the user chose.
#include "app/report_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "diag/diag_log.h"
#include "report/survey_save.h"
#include "server/text_file_writer.h"

namespace vela {

std::string ReportFilePath(const std::string& chosen) { return ApplyReportFileExtension(chosen); }

std::string ProposedReportPath() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  return ProposeSurveyReportPath(DesktopFolder(), now);
}

ReportSaveResult SaveReportFile(const std::string& chosen, const std::string& text) {
  ReportSaveResult result;
  errno = 0;
  const int rc = SaveSurveyReport(chosen, text, &result.path);
  if (rc == kWriteTextOk) {
    result.saved = true;
    return result;
  }
  // A folder, a file or folder without write access, a full disk: the user
  // learns which and may choose another place; nothing counts as saved.
  const int error = rc == kWriteTextShort ? ENOSPC : errno;
  if (error != 0) result.reason = std::strerror(error);
  Diag(DiagLevel::kWarning, "saving the report to %s failed: code %d, %s", result.path.c_str(), rc,
       error != 0 ? result.reason.c_str() : "no reason given");
  return result;
}

}  // namespace vela
