// The diagnosis-only survey through vela-survey-cli inside the lab's pc:
// settings downloaded from the service host, the verdict the lab's ports
// imply, the route trace through the router, the mail with its archive, and
// the refusal of a second running copy.
#include <gtest/gtest.h>

#include <regex>

#include "app/app_messages.h"
#include "app/instance_lock.h"
#include "cli/cli_exit.h"
#include "lab/app/lab_survey.h"

using namespace vela;

using namespace lab_survey;

namespace {

class CliSurveyLab : public CliLab {};

TEST_F(CliSurveyLab, ReachablePortsGiveTheUsableVerdictAndTheMailCarriesTheReport) {
  dirs_.WriteSettings({{"TCP", "tcp_open"}, {"UDP", "udp_answer"}});
  const auto before = Mails();
  CliRun r = RunCli(dirs_, "--mode 1 --send --customer 'ラボ 太郎' --licence LAB0012345 --save report.dat");
  ASSERT_EQ(r.status, kExitUsable) << r.err;
  EXPECT_NE(r.out.find("判定: 通信の確認が完了しました Velaが使用可能です。"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("送信: 送信しました"), std::string::npos) << r.out;

  // The saved report: all three sections, the trace through the router.
  std::string report = vela_test::ReadFileText("report.dat.txt");
  EXPECT_NE(report.find("お客様名： ラボ 太郎\r\n"), std::string::npos);
  EXPECT_NE(report.find("--- 経路確認診断結果 [成功] ---\r\n"), std::string::npos);
  EXPECT_NE(report.find("--- ポートチェック診断結果 [成功] ---\r\n"), std::string::npos);
  EXPECT_NE(report.find("--- 機器検出 [未実行] ---"), std::string::npos);
  EXPECT_NE(report.find(Fact("router", "ip")), std::string::npos) << report;
  EXPECT_NE(report.find(Service("ip")), std::string::npos);
  EXPECT_NE(report.find("UDP," + Service("udp_answer") + ",通信可"), std::string::npos);

  // The mail: its archive opens with the password to the route and port
  // sections that the body template asks for.
  const std::string eml = NewMail(before);
  ASSERT_FALSE(eml.empty()) << "no mail reached " << Service("smtp_maildir");
  std::string survey = SurveyTextOfMail(eml);
  ASSERT_EQ(survey.rfind("ERROR", 0), std::string::npos) << survey;
  EXPECT_EQ(survey.rfind("お客様名： ラボ 太郎\r\nライセンスNo.： LAB0012345\r\n\r\n--- 経路確認診断結果 [成功] ---\r\n", 0),
            0u)
      << survey;
  EXPECT_NE(survey.find("--- ポートチェック診断結果 [成功] ---\r\n\r\nプロトコル,ポート番号,結果\r\n"),
            std::string::npos);
  EXPECT_NE(survey.find(Fact("router", "ip")), std::string::npos);
  EXPECT_EQ(survey.find("機器検出"), std::string::npos);
}

TEST_F(CliSurveyLab, ARefusedPortGivesTheUnusableVerdict) {
  dirs_.WriteSettings({{"TCP", "tcp_open"}, {"TCP", "tcp_refused"}});
  CliRun r = RunCli(dirs_, "--mode 1 --no-send --print-report");
  ASSERT_EQ(r.status, kExitUnusable) << r.err;
  EXPECT_NE(r.out.find("Velaが使用できません。"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TCP " + Service("ip") + ":" + Service("tcp_refused") + " 通信不可"), std::string::npos);
  EXPECT_NE(r.out.find("TCP " + Service("ip") + ":" + Service("tcp_open") + " 通信可"), std::string::npos);
  EXPECT_NE(r.out.find("--- ポートチェック診断結果 [失敗] ---"), std::string::npos);
}

TEST_F(CliSurveyLab, ASecondCopyIsRefusedWhileTheFirstRuns) {
  // The first copy takes the lock before its first stage; in the check the
  // silent UDP port then keeps it busy for its three attempts.
  dirs_.WriteSettings({{"TCP", "tcp_open"}, {"UDP", "udp_silent"}});
  const pid_t first = StartCli(dirs_, "--mode 1 --no-send", "first");
  ASSERT_GT(first, 0);
  EXPECT_TRUE(WaitForStage(first, "first", "== 通信の確認")) << vela_test::ReadFileText("first.out");
  CliRun second = RunCli(dirs_, "--mode 1 --no-send", "second");
  EXPECT_EQ(WaitCliEnds(first), kExitUnusable) << vela_test::ReadFileText("first.err");
  EXPECT_EQ(second.status, kExitAlreadyRunning);
  EXPECT_NE(second.err.find(AppMessageText(kMsgAlreadyRunning)), std::string::npos) << second.err;
  EXPECT_TRUE(second.out.empty());
  EXPECT_NE(vela_test::ReadFileText("first.out").find("Velaが使用できません。"), std::string::npos)
      << vela_test::ReadFileText("first.out");

  // A lock held by another process refuses the same way; once it is gone,
  // the next copy runs.
  InstanceLock holder;
  ASSERT_TRUE(holder.Acquire(dirs_.lock.string())) << holder.error();
  EXPECT_EQ(RunCli(dirs_, "--mode 1 --no-send").status, kExitAlreadyRunning);
  holder.Release();
  EXPECT_EQ(RunCli(dirs_, "--mode 1 --no-send").status, kExitUnusable);
}

TEST_F(CliSurveyLab, MissingSettingsAreRefusedWith117) {
  CliRun r = RunCli(dirs_, "--mode 1 --no-send");  // no settings.xml in the program folder
  EXPECT_EQ(r.status, kExitNoSettings);
  EXPECT_NE(r.err.find(AppMessageText(kMsgNoSettings)), std::string::npos) << r.err;
  // With no log file (the settings never said on), the loader's reason comes
  // to the terminal too, as one of the program's own lines.
  EXPECT_NE(r.err.find("settings.xml does not exist"), std::string::npos) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("^(vela-survey-cli: [^\n]*\n)+$"))) << r.err;
  EXPECT_FALSE(fs::exists(dirs_.state / "vela" / "vela-survey.log"));
}

}  // namespace
