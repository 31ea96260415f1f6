// The survey report: customer lines, the three result sections, the report
// text that is saved on request, the "survey.txt" text put into the archive,
// and the rows of the completion page's summary list.
#pragma once

#include <string>
#include <vector>

#include "server/app_constants.h"
#include "server/survey_settings.h"

namespace vela {

// Bits of the run flag sets (executed and succeeded).
enum SurveyStep : unsigned {
  kStepRouteCheck = 1,
  kStepPortCheck = 2,
  kStepDetection = 4,
};

// What the report and the mail are made of; the wizard's survey state and the
// CLI fill it.
struct SurveyReportInputs {
  std::string customerName;
  std::string licenceNumber;
  std::string routeCheckText;  // empty when the route check did not run
  std::string portCheckText;   // empty when the port check did not run
  std::string detectionText;   // empty when detection did not run
  unsigned executed = 0;       // SurveyStep bits
  unsigned succeeded = 0;      // SurveyStep bits
  bool sendOnCompletion = false;
  bool autoExit = false;
  MailSettings mail;
};

// "お客様名： NAME\r\n" and "ライセンスNo.： NUMBER\r\n", each only when not empty.
std::string BuildCustomerLines(const std::string& name, const std::string& licence);

std::string BuildRouteSection(const std::string& text, unsigned succeeded);
std::string BuildPortSection(const std::string& text, unsigned succeeded);
std::string BuildDetectionSection(const std::string& text, unsigned succeeded);

// Customer lines, "\r\n", then the route, port and detection sections.
std::string BuildSurveyReportText(const SurveyReportInputs& in);

// Customer lines, "\r\n", then only the sections whose placeholder occurs in
// the mail body template, in the order route, port, detection.
std::string BuildSurveyFileText(const SurveyReportInputs& in);

struct SummaryRow {
  std::string item;      // "診断項目"
  std::string executed;  // "実行": "○" or "－"
  std::string result;    // "結果"
};

// The three rows of the summary list.
std::vector<SummaryRow> BuildSummaryRows(unsigned executed, unsigned succeeded);

}  // namespace vela
