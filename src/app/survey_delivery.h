// What became of a survey's results at its completion: what was mailed, to
// whom and when; or why not, and where the report was kept instead so that
// the survey is never lost. Both front-ends show it as it stands.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "report/survey_mail.h"
#include "report/survey_report.h"

namespace vela {

// A report kept in the user's state folder because it was not delivered.
struct KeptReport {
  std::string folder;   // the kept survey's own folder (app/kept_survey.h); empty when none was made
  std::string report;   // the whole report as text; empty when it could not be kept
  std::string archive;  // the archive the mail would have carried; empty when it could not be made
  std::string error;    // why the report (or the archive) could not be kept
};

struct SurveyDelivery {
  bool sending = false;    // the results were to be mailed
  bool finished = false;   // the mail step has ended (sent or not)
  bool delivered = false;
  std::string from;
  std::vector<std::string> recipients;
  std::string server;      // "host:port", as the settings name it
  std::string messageId;
  std::time_t at = 0;      // when the mail step ended
  int mailCode = -1;       // the sender's code; -1 when no mail was tried (no archive)
  // Why the mail did not go out, one line: in English for the terminal and
  // the log, in Japanese for the wizard. Empty when delivered.
  std::string reason;
  std::string reasonText;
  KeptReport kept;         // set when the mail did not go out
};

// The delivery record of a mail step that ended with RESULT at AT.
SurveyDelivery DescribeDelivery(const SurveyReportInputs& in, const SurveyMailResult& result, std::time_t at);

// AT as "YYYY-MM-DD HH:MM:SS" in local time.
std::string DeliveryTimeText(std::time_t at);

// Keeps the survey of IN in a folder of its own in FOLDER (made 0700 with its
// missing parents): "survey-YYYYMMDD-HHMMSS/" (0700) with the whole report,
// the archive the mail would have carried (same password) and the results
// that sending it again needs, all 0600 (app/kept_survey.h). A name in use
// gets "-2", "-3", ...; nothing that exists is ever replaced.
KeptReport KeepUnsentReport(const std::string& folder, const SurveyReportInputs& in, std::time_t at);

// The user's state folder ($XDG_STATE_HOME/vela, else ~/.local/state/vela);
// empty when neither gives an absolute path.
std::string UnsentReportFolder();

}  // namespace vela
