// Texts of the survey report.
#include "report/survey_report.h"

namespace vela {
namespace {

const char* Verdict(unsigned succeeded, unsigned bit, const char* otherwise) {
  return (succeeded & bit) ? "[成功]" : otherwise;
}

}  // namespace

std::string BuildCustomerLines(const std::string& name, const std::string& licence) {
  std::string lines;
  if (!name.empty()) lines += "お客様名： " + name + "\r\n";
  if (!licence.empty()) lines += "ライセンスNo.： " + licence + "\r\n";
  return lines;
}

std::string BuildRouteSection(const std::string& text, unsigned succeeded) {
  if (text.empty()) return "--- 経路確認 [未実行] ---\r\n\r\n";
  return std::string("--- 経路確認診断結果 ") + Verdict(succeeded, kStepRouteCheck, "[失敗]") +
         " ---\r\n" + text + "\r\n";
}

std::string BuildPortSection(const std::string& text, unsigned succeeded) {
  if (text.empty()) return "--- ポートチェック [未実行] ---\r\n\r\n";
  return std::string("--- ポートチェック診断結果 ") +
         Verdict(succeeded, kStepPortCheck, "[失敗]") + " ---\r\n\r\n" + text + "\r\n";
}

std::string BuildDetectionSection(const std::string& text, unsigned succeeded) {
  if (text.empty()) return "--- 機器検出 [未実行] ---\r\n\r\n";
  return std::string("--- 機器検出結果 ") + Verdict(succeeded, kStepDetection, "[中断]") +
         " ---\r\n\r\n" + text + "\r\n";
}

std::string BuildSurveyReportText(const SurveyReportInputs& in) {
  return BuildCustomerLines(in.customerName, in.licenceNumber) + "\r\n" +
         BuildRouteSection(in.routeCheckText, in.succeeded) +
         BuildPortSection(in.portCheckText, in.succeeded) +
         BuildDetectionSection(in.detectionText, in.succeeded);
}

std::string BuildSurveyFileText(const SurveyReportInputs& in) {
  const std::string& tmpl = in.mail.text;
  std::string text = BuildCustomerLines(in.customerName, in.licenceNumber) + "\r\n";
  if (tmpl.find(kRouteTracePlaceholder) != std::string::npos)
    text += BuildRouteSection(in.routeCheckText, in.succeeded);
  if (tmpl.find(kPortCheckPlaceholder) != std::string::npos)
    text += BuildPortSection(in.portCheckText, in.succeeded);
  if (tmpl.find(kDetectionResultPlaceholder) != std::string::npos)
    text += BuildDetectionSection(in.detectionText, in.succeeded);
  return text;
}

std::vector<SummaryRow> BuildSummaryRows(unsigned executed, unsigned succeeded) {
  struct Step {
    const char* item;
    unsigned bit;
    const char* failed;
  };
  const Step steps[] = {{"経路診断", kStepRouteCheck, "失敗"},
                        {"ポートチェック", kStepPortCheck, "失敗"},
                        {"機器検出", kStepDetection, "中断"}};
  std::vector<SummaryRow> rows;
  for (const Step& s : steps) {
    const bool ran = (executed & s.bit) != 0;
    rows.push_back({s.item, ran ? "○" : "－",
                    !ran ? "－" : (succeeded & s.bit) ? "成功" : s.failed});
  }
  return rows;
}

}  // namespace vela
