// A kept survey's results come back byte for byte, a broken or foreign
// results file is refused with a reason, the newest kept survey is found by
// the time in its name, and removal takes only what a kept survey holds.
#include "app/kept_survey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/survey_delivery.h"

namespace fs = std::filesystem;

namespace vela {
namespace {

TEST(KeptSurvey, ResultsComeBackAsTheyWereAndBrokenFilesAreRefused) {
  SurveyReportInputs in;
  in.customerName = "佐藤 太郎";
  in.routeCheckText = "line 1\r\nline 2\r\n\nvela-kept-survey 1\n";  // line ends and a header inside
  in.detectionText = std::string("nul\0byte", 8);
  in.executed = kStepRouteCheck | kStepPortCheck;
  in.succeeded = kStepRouteCheck;
  in.mail.password2 = "secret";
  const std::string text = KeptResultsText(in);
  EXPECT_EQ(text.find("secret"), std::string::npos) << "the mail settings are never kept";

  SurveyReportInputs back;
  back.mail.zippass = "from the settings";
  std::string error;
  ASSERT_TRUE(ParseKeptResults(text, &back, &error)) << error;
  EXPECT_EQ(back.customerName, in.customerName);
  EXPECT_EQ(back.licenceNumber, "");
  EXPECT_EQ(back.routeCheckText, in.routeCheckText);
  EXPECT_EQ(back.portCheckText, "");
  EXPECT_EQ(back.detectionText, in.detectionText);
  EXPECT_EQ(back.executed, in.executed);
  EXPECT_EQ(back.succeeded, in.succeeded);
  EXPECT_EQ(back.mail.zippass, "from the settings");

  const std::string header = "vela-kept-survey 1\n";
  struct Case {
    std::string text, says;
  } broken[] = {
      {"", "not a kept survey"},
      {"vela-kept-survey 2\n", "not a kept survey"},
      {text.substr(0, text.size() - 1), "cut short"},
      {header + "customer 99\nshort\n", "cut short"},
      {header + "customer 5\nabcdeX", "cut short"},
      {header + "customer\n", "broken"},
      {header + "customer -1\nx\n", "broken"},
      {header + "customer 1234567890\nx\n", "broken"},
      {header + "password 1\nx\n", "unknown or repeated"},
      {header + "licence 1\na\nlicence 1\nb\n", "unknown or repeated"},
      {header + "executed 2\n99\n", "not a set of steps"},
      {header + "succeeded 1\nx\n", "not a set of steps"},
  };
  for (const Case& c : broken) {
    SurveyReportInputs untouched;
    untouched.customerName = "kept";
    EXPECT_FALSE(ParseKeptResults(c.text, &untouched, &error)) << testing::PrintToString(c.text);
    EXPECT_NE(error.find(c.says), std::string::npos) << testing::PrintToString(c.text) << ": " << error;
    EXPECT_EQ(untouched.customerName, "kept");
  }
}

TEST(KeptSurvey, TheNewestIsFoundByItsNameAndRemovalTakesOnlyItsOwnFiles) {
  const fs::path state = fs::current_path() / "kept-survey-state";
  fs::remove_all(state);
  SurveyReportInputs in;
  in.customerName = "佐藤";
  in.mail.zippass = "z1p";
  EXPECT_EQ(NewestKeptSurvey(state.string()), "");

  // Three in one second, an older one, and what only looks like one.
  const std::time_t at = 1766000000;
  std::vector<KeptReport> kept;
  for (int i = 0; i < 3; ++i) kept.push_back(KeepUnsentReport(state.string(), in, at));
  KeptReport older = KeepUnsentReport(state.string(), in, at - 3600);
  for (const KeptReport& k : kept) ASSERT_FALSE(k.folder.empty()) << k.error;
  fs::create_directories(state / "survey-29991231-235959");  // no results inside
  fs::create_directory_symlink(older.folder, state / "survey-29991231-235958");
  EXPECT_EQ(NewestKeptSurvey(state.string()), kept[2].folder);

  SurveyReportInputs read;
  std::string report, archive, error;
  ASSERT_TRUE(ReadKeptSurvey(kept[2].folder, &read, &report, &archive, &error)) << error;
  EXPECT_EQ(read.customerName, "佐藤");
  EXPECT_EQ(report, kept[2].report);
  EXPECT_EQ(archive, kept[2].archive);
  EXPECT_FALSE(ReadKeptSurvey((state / "survey-29991231-235958").string(), &read, &report, &archive, &error));
  EXPECT_FALSE(ReadKeptSurvey(state.string(), &read, &report, &archive, &error));
  EXPECT_NE(error.find("not a kept survey"), std::string::npos) << error;

  ASSERT_TRUE(RemoveKeptSurvey(kept[2].folder, &error)) << error;
  EXPECT_FALSE(fs::exists(kept[2].folder));
  EXPECT_EQ(NewestKeptSurvey(state.string()), kept[1].folder);
  // A file the user put in a kept folder keeps it, and the file.
  std::ofstream(fs::path(kept[1].folder) / "notes.txt") << "mine";
  EXPECT_FALSE(RemoveKeptSurvey(kept[1].folder, &error));
  EXPECT_TRUE(fs::exists(fs::path(kept[1].folder) / "notes.txt"));
  EXPECT_FALSE(RemoveKeptSurvey((state / "survey-29991231-235958").string(), &error)) << "a link is never followed";
  EXPECT_TRUE(fs::exists(older.report));
}

}  // namespace
}  // namespace vela
