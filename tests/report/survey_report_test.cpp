// Report texts: customer lines, sections for every run flag combination, the
// archive's survey.txt chosen by placeholders, and the summary rows.
#include <gtest/gtest.h>

#include "report/completion_worker.h"
#include "report/survey_report.h"

using namespace vela;

namespace {

SurveyReportInputs Inputs() {
  SurveyReportInputs in;
  in.customerName = "佐藤";
  in.licenceNumber = "A-100";
  in.routeCheckText = "ROUTE";
  in.portCheckText = "PORT";
  in.detectionText = "DEV";
  return in;
}

TEST(SurveyReport, CustomerLines) {
  EXPECT_EQ(BuildCustomerLines("佐藤", "A-100"), "お客様名： 佐藤\r\nライセンスNo.： A-100\r\n");
  EXPECT_EQ(BuildCustomerLines("", "A-100"), "ライセンスNo.： A-100\r\n");
  EXPECT_EQ(BuildCustomerLines("佐藤", ""), "お客様名： 佐藤\r\n");
  EXPECT_EQ(BuildCustomerLines("", ""), "");
}

TEST(SurveyReport, SectionsForEveryRunFlagCombination) {
  for (unsigned succeeded = 0; succeeded < 8; ++succeeded) {
    const bool r = succeeded & kStepRouteCheck, p = succeeded & kStepPortCheck,
               d = succeeded & kStepDetection;
    EXPECT_EQ(BuildRouteSection("R", succeeded),
              std::string("--- 経路確認診断結果 ") + (r ? "[成功]" : "[失敗]") + " ---\r\nR\r\n");
    EXPECT_EQ(BuildPortSection("P", succeeded), std::string("--- ポートチェック診断結果 ") +
                                                    (p ? "[成功]" : "[失敗]") + " ---\r\n\r\nP\r\n");
    EXPECT_EQ(BuildDetectionSection("D", succeeded),
              std::string("--- 機器検出結果 ") + (d ? "[成功]" : "[中断]") + " ---\r\n\r\nD\r\n");
    // Empty texts mean the step did not run, whatever the flags say.
    EXPECT_EQ(BuildRouteSection("", succeeded), "--- 経路確認 [未実行] ---\r\n\r\n");
    EXPECT_EQ(BuildPortSection("", succeeded), "--- ポートチェック [未実行] ---\r\n\r\n");
    EXPECT_EQ(BuildDetectionSection("", succeeded), "--- 機器検出 [未実行] ---\r\n\r\n");
  }
}

TEST(SurveyReport, ReportTextHasAllSectionsInOrder) {
  SurveyReportInputs in = Inputs();
  in.succeeded = kStepPortCheck;
  in.detectionText.clear();
  EXPECT_EQ(BuildSurveyReportText(in),
            "お客様名： 佐藤\r\nライセンスNo.： A-100\r\n\r\n"
            "--- 経路確認診断結果 [失敗] ---\r\nROUTE\r\n"
            "--- ポートチェック診断結果 [成功] ---\r\n\r\nPORT\r\n"
            "--- 機器検出 [未実行] ---\r\n\r\n");
}

TEST(SurveyReport, SurveyFileFollowsThePlaceholders) {
  struct Case {
    const char* tmpl;
    std::string sections;
  } cases[] = {
      {"結果 %R", "--- 機器検出結果 [中断] ---\r\n\r\nDEV\r\n"},
      {"%R %T", "--- 経路確認診断結果 [失敗] ---\r\nROUTE\r\n--- 機器検出結果 [中断] ---\r\n\r\nDEV\r\n"},
      {"%P", "--- ポートチェック診断結果 [失敗] ---\r\n\r\nPORT\r\n"},
      {"no placeholder", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SurveyReportInputs in = Inputs();
    in.mail.text = c.tmpl;
    EXPECT_EQ(BuildSurveyFileText(in),
              "お客様名： 佐藤\r\nライセンスNo.： A-100\r\n\r\n" + c.sections)
        << c.tmpl;
  }
}

TEST(SurveyReport, SummaryRows) {
  auto rows = BuildSummaryRows(kStepRouteCheck | kStepDetection, kStepRouteCheck);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].item, "経路診断");
  EXPECT_EQ(rows[0].executed, "○");
  EXPECT_EQ(rows[0].result, "成功");
  EXPECT_EQ(rows[1].item, "ポートチェック");
  EXPECT_EQ(rows[1].executed, "－");
  EXPECT_EQ(rows[1].result, "－");
  EXPECT_EQ(rows[2].item, "機器検出");
  EXPECT_EQ(rows[2].executed, "○");
  EXPECT_EQ(rows[2].result, "中断");
  rows = BuildSummaryRows(kStepPortCheck, 0);
  EXPECT_EQ(rows[1].result, "失敗");
}

TEST(CompletionWorker, StepsWithoutMail) {
  SurveyReportInputs in = Inputs();
  std::vector<std::string> events;
  CompletionCallbacks cb;
  cb.setStatus = [&](const std::string& s) { events.push_back("status " + s); };
  cb.setReportText = [&](const std::string& s) { events.push_back(s == BuildSurveyReportText(in) ? "report" : "?"); };
  cb.fillSummary = [&](const std::vector<SummaryRow>& r) { events.push_back("summary " + std::to_string(r.size())); };
  cb.enableButtons = [&] { events.push_back("enable"); };
  cb.repaint = [&] { events.push_back("repaint"); };
  CompletionWorkerOptions opt;
  opt.initialPauseMs = 0;
  RunCompletionWorker(in, cb, opt);
  EXPECT_EQ(events, (std::vector<std::string>{"status 診断詳細", "report", "summary 3", "enable", "repaint"}));
  in.autoExit = true;
  events.clear();
  RunCompletionWorker(in, cb, opt);
  EXPECT_EQ(events, (std::vector<std::string>{"status 診断詳細", "report", "summary 3", "repaint"}));
  EXPECT_TRUE(CompletionFinishAsks(false, false));
  EXPECT_FALSE(CompletionFinishAsks(false, true));
  EXPECT_FALSE(CompletionFinishAsks(true, false));
  EXPECT_TRUE(CompletionRepeatAsks(false));
}

}  // namespace
