// One survey driven stage by stage on the poll-loop host, as the CLI drives
// it: the stages each mode runs, a detection that cannot start, cancelling a
// stage, and a completion whose mail fails. Everything stays on loopback.
#include "app/survey_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "app/app_messages.h"
#include "app/kept_survey.h"
#include "diag/capture_check.h"
#include "dis/base/peer_init.h"
#include "dis/base/poll_host.h"
#include "support/file_text.h"
#include "support/test_net.h"

using namespace vela;

namespace {

namespace fs = std::filesystem;

TEST(SurveyPlan, EachModeRunsItsStagesInOrder) {
  struct Case {
    int mode;
    std::vector<SurveyStage> stages;
  } cases[] = {
      {kModeCheckAndDetect,
       {SurveyStage::kCheck, SurveyStage::kDetection, SurveyStage::kCompletion, SurveyStage::kFinished}},
      {kModeCheckOnly, {SurveyStage::kCheck, SurveyStage::kCompletion, SurveyStage::kFinished}},
      {kModeDetectOnly, {SurveyStage::kDetection, SurveyStage::kCompletion, SurveyStage::kFinished}},
  };
  for (const Case& c : cases) {
    std::vector<SurveyStage> stages;
    for (SurveyStage s = SurveyStage::kSettings; s != SurveyStage::kFinished;) {
      s = NextSurveyStage(s, c.mode);
      stages.push_back(s);
    }
    EXPECT_EQ(stages, c.stages) << "mode " << c.mode;
  }
  for (auto [minutes, choice] : {std::pair{5, 0}, {10, 1}, {15, 2}, {7, 2}, {0, 2}})
    EXPECT_EQ(DurationChoiceForMinutes(minutes), choice) << minutes << " minutes";
}

// A listener on loopback for the port list, and a port where nothing listens.
class Listener {
 public:
  Listener() { fd_ = ListenOnLoopback(&port_, 4); }
  ~Listener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

int ClosedPort() {
  Listener gone;
  return gone.port();
}

class SurveyRunTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kexInitializePeer()); }
  static void TearDownTestSuite() { kexFinalizePeer(); }

  void SetUp() override {
    dir_ = fs::current_path() / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_ / "tmp");
    settings_.version = "9.9";
    settings_.portList = {{"TCP", listener_.port(), "127.0.0.1"}};
    settings_.deviceServer.url = "http://127.0.0.1:9/";  // nothing answers there
    options_.loadSettings = [this](SurveySettings* s) {
      *s = settings_;
      return true;
    };
    options_.routeCommands.addressShow = {"echo", "addresses"};
    options_.routeCommands.routeShow = {"echo", "routes"};
    options_.routeCommands.traceroute = "echo";
    options_.detection.pingSweep = false;
    options_.detection.stopPause = std::chrono::milliseconds(0);
    options_.detection.programDir = (dir_ / "program").string();
    options_.completion.initialPauseMs = 0;
    options_.completion.mail.tempDirectory = (dir_ / "tmp").string();
    options_.keepFolder = (dir_ / "state" / "vela").string();

    choices_.adapter.connectionName = "lo";
    choices_.adapter.guid = "{lo}";
    choices_.adapter.ipAddress = "127.0.0.1";
    choices_.adapter.subnetMask = "255.255.255.252";
    choices_.detectSeconds = 1;
  }

  // Runs every stage the run names, in turn, each to its end; the stages run.
  std::vector<SurveyStage> Drive(SurveyRun& run, const SurveyEvents& events = {}) {
    std::vector<SurveyStage> stages;
    for (SurveyStage s = run.NextStage(); s != SurveyStage::kFinished; s = run.NextStage()) {
      stages.push_back(s);
      if (!run.Start(s, events)) continue;
      if (!host_.RunUntil([&] { return run.StageDone(); }, 120000)) {
        ADD_FAILURE() << SurveyStageName(s) << " did not end";
        break;
      }
    }
    return stages;
  }
  // Runs one STAGE to its end.
  bool RunStage(SurveyRun& run, SurveyStage stage) {
    return run.Start(stage, {}) && host_.RunUntil([&] { return run.StageDone(); }, 20000);
  }

  fs::path dir_;
  Listener listener_;
  SurveySettings settings_;
  SurveyRunOptions options_;
  SurveyChoices choices_;
  SurveyState state_;
  TPollHost host_;
};

TEST_F(SurveyRunTest, EachModeRunsItsStagesAndReportsWhatRan) {
  if (!HasNetworkCapabilities()) GTEST_SKIP() << "detecting on lo needs CAP_NET_RAW and CAP_NET_ADMIN";
  struct Case {
    int mode;
    std::vector<SurveyStage> stages;
    const char* check_section;
    const char* detection_section;
  } cases[] = {
      {kModeCheckAndDetect,
       {SurveyStage::kSettings, SurveyStage::kCheck, SurveyStage::kDetection, SurveyStage::kCompletion},
       "--- ポートチェック診断結果 [成功] ---", "--- 機器検出結果 [成功] ---"},
      {kModeCheckOnly, {SurveyStage::kSettings, SurveyStage::kCheck, SurveyStage::kCompletion},
       "--- ポートチェック診断結果 [成功] ---", "--- 機器検出 [未実行] ---"},
      {kModeDetectOnly, {SurveyStage::kSettings, SurveyStage::kDetection, SurveyStage::kCompletion},
       "--- ポートチェック [未実行] ---", "--- 機器検出結果 [成功] ---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    SurveyState state;
    SurveyRun run(state, host_, options_);
    choices_.mode = c.mode;
    run.Begin(choices_);
    std::vector<SurveyStage> ended;
    SurveyEvents events;
    events.ended = [&](SurveyStage s) { ended.push_back(s); };
    EXPECT_EQ(Drive(run, events), c.stages);
    EXPECT_EQ(ended, c.stages) << "every stage tells its end once";

    const SurveyOutcome& o = run.Outcome();
    EXPECT_TRUE(o.settingsLoaded);
    EXPECT_EQ(o.checked, c.mode != kModeDetectOnly);
    EXPECT_EQ(o.detectionFinished, c.mode != kModeCheckOnly);
    if (o.detectionFinished) {
      EXPECT_FALSE(o.classified) << "no device server listens";
      EXPECT_GE(o.deviceRows, 1u) << "this PC is a row";
    }
    EXPECT_TRUE(o.completed);
    EXPECT_FALSE(o.delivered);
    EXPECT_NE(o.reportText.find(c.check_section), std::string::npos) << o.reportText;
    EXPECT_NE(o.reportText.find(c.detection_section), std::string::npos) << o.reportText;
    EXPECT_FALSE(o.summary.empty());
  }
}

TEST_F(SurveyRunTest, ADetectionThatCannotStartEndsTheSurveyWithoutCompletion) {
  choices_.mode = kModeCheckAndDetect;
  choices_.adapter.ipAddress.clear();  // no IPv4 address: the library cannot run
  SurveyRun run(state_, host_, options_);
  run.Begin(choices_);
  EXPECT_EQ(Drive(run), (std::vector<SurveyStage>{SurveyStage::kSettings, SurveyStage::kCheck,
                                                   SurveyStage::kDetection}));
  const SurveyOutcome& o = run.Outcome();
  EXPECT_TRUE(o.checked);
  EXPECT_TRUE(o.verdict.usable);
  EXPECT_TRUE(o.detectionRan);
  EXPECT_FALSE(o.detectionStarted);
  EXPECT_FALSE(o.completed);
  EXPECT_TRUE(o.reportText.empty());
  EXPECT_EQ(run.Detection(), nullptr);
}

TEST_F(SurveyRunTest, ACancelledCheckGivesNoVerdictAndEndsTheSurvey) {
  options_.routeCommands.traceroute = "sleep";  // the trace to "600" runs until cancelled
  settings_.tracertTarget = "600";
  settings_.portList.push_back({"TCP", ClosedPort(), "127.0.0.1"});
  choices_.mode = kModeCheckOnly;
  SurveyRun run(state_, host_, options_);
  run.Begin(choices_);
  ASSERT_TRUE(RunStage(run, SurveyStage::kSettings));
  int verdicts = 0;
  SurveyEvents events;
  events.checked = [&](const CheckVerdict&) { ++verdicts; };
  ASSERT_TRUE(run.Start(SurveyStage::kCheck, events));
  EXPECT_FALSE(run.StageDone());
  EXPECT_TRUE(run.Cancel()) << "the check's workers stop";
  host_.RunUntil(nullptr, 50);  // serves whatever the workers posted before they ended
  EXPECT_EQ(verdicts, 0);
  EXPECT_FALSE(run.StageDone());
  EXPECT_FALSE(run.Outcome().checked);
  EXPECT_EQ(state_.executed.load(), 0u) << "nothing counts as run";
  EXPECT_EQ(run.NextStage(), SurveyStage::kFinished);
}

TEST_F(SurveyRunTest, TheSettingsDownloadCannotBeCancelledAndEndsOnItsOwn) {
  std::atomic<bool> release{false};
  options_.loadSettings = [&](SurveySettings* s) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    *s = settings_;
    return false;  // e.g. the download failed
  };
  SurveyRun run(state_, host_, options_);
  run.Begin(choices_);
  ASSERT_EQ(run.NextStage(), SurveyStage::kSettings);
  ASSERT_TRUE(run.Start(SurveyStage::kSettings, {}));
  EXPECT_FALSE(run.Cancel()) << "its worker cannot be stopped";
  release = true;
  ASSERT_TRUE(host_.RunUntil([&] { return run.StageDone(); }, 20000));
  EXPECT_FALSE(run.Outcome().settingsLoaded);
  EXPECT_EQ(run.NextStage(), SurveyStage::kFinished) << "nothing runs without settings";
}

// The mode bits of PATH.
unsigned Mode(const fs::path& path) { return static_cast<unsigned>(fs::status(path).permissions()) & 0777; }

TEST_F(SurveyRunTest, AMailThatFailsIsReportedAndTheReportIsKeptWithItsArchive) {
  settings_.mail.smtpServerAddress = "127.0.0.1";
  settings_.mail.smtpServerPort = ClosedPort();
  settings_.mail.userId = "user";
  settings_.mail.password2 = "secret";
  settings_.mail.sendFrom = "survey@example.test";
  settings_.mail.sendTo = {"desk@example.test"};
  settings_.mail.zippass = "z1p";
  options_.completion.mail.senderOverrides.Set("pausePercent", int32_t{0});
  options_.completion.mail.senderOverrides.Set("timeout", int32_t{3000});
  options_.completion.mail.senderOverrides.Set("retrySendCount", int32_t{1});
  choices_.mode = kModeCheckOnly;
  choices_.send = true;
  choices_.customerName = "佐藤";
  choices_.licenceNumber = "LAB0012345";
  SurveyRun run(state_, host_, options_);
  run.Begin(choices_);

  std::vector<std::string> steps;
  SurveyEvents events;
  events.completion.setReportText = [&](const std::string&) { steps.push_back("report"); };
  events.completion.mailFailed = [&] { steps.push_back("mail failed"); };
  events.completion.mailDelivered = [&] { steps.push_back("delivered"); };
  events.completion.enableButtons = [&] { steps.push_back("buttons"); };
  Drive(run, events);

  const SurveyOutcome& o = run.Outcome();
  EXPECT_TRUE(o.completed);
  EXPECT_FALSE(o.delivered);
  EXPECT_EQ(steps, (std::vector<std::string>{"report", "mail failed", "buttons"}));
  EXPECT_NE(o.reportText.find("お客様名： 佐藤\r\n"), std::string::npos) << o.reportText;
  EXPECT_EQ(run.NextStage(), SurveyStage::kFinished);
  const fs::path folder = dir_ / "tmp" / "VELA SURVEY TOOL2";
  EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder)) << "the report and its archive are removed";

  // ... from the mail's folder, but the survey keeps them in the state folder
  // and says why and where.
  const SurveyDelivery& d = o.delivery;
  EXPECT_TRUE(d.sending && d.finished && !d.delivered);
  EXPECT_EQ(d.recipients, std::vector<std::string>{"desk@example.test"});
  EXPECT_NE(d.reason.find("no connection to the mail server 127.0.0.1:" + std::to_string(settings_.mail.smtpServerPort)),
            std::string::npos) << d.reason;
  EXPECT_NE(d.reasonText.find("127.0.0.1"), std::string::npos) << d.reasonText;
  ASSERT_FALSE(d.kept.report.empty()) << d.kept.error;
  EXPECT_EQ(fs::path(d.kept.report).parent_path(), d.kept.folder);
  EXPECT_EQ(fs::path(d.kept.folder).parent_path(), dir_ / "state" / "vela");
  EXPECT_EQ(Mode(dir_ / "state"), 0700u);
  EXPECT_EQ(Mode(dir_ / "state" / "vela"), 0700u);
  EXPECT_EQ(Mode(d.kept.folder), 0700u);
  EXPECT_EQ(Mode(fs::path(d.kept.folder) / kKeptResultsName), 0600u);
  EXPECT_EQ(Mode(d.kept.report), 0600u);
  EXPECT_EQ(vela_test::ReadFileText(d.kept.report), o.reportText);
  ASSERT_FALSE(d.kept.archive.empty()) << d.kept.error;
  EXPECT_EQ(Mode(d.kept.archive), 0600u);
  const std::string unzip = "unzip -qq -o -P z1p '" + d.kept.archive + "' -d '" + (dir_ / "opened").string() + "'";
  ASSERT_EQ(std::system(unzip.c_str()), 0);
  EXPECT_NE(vela_test::ReadFileText(dir_ / "opened" / "survey.txt").find("LAB0012345"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "state" / "vela"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(d.kept.folder), fs::directory_iterator()), 3)
      << "the report, its archive and the results, nothing else";

  // Sending again runs the completion once more; failing again, it keeps the
  // report it kept the first time.
  ASSERT_TRUE(run.CanSendAgain());
  const std::string kept = d.kept.report;
  steps.clear();
  ASSERT_TRUE(run.SendAgain(events));
  ASSERT_TRUE(host_.RunUntil([&] { return run.StageDone(); }, 120000));
  EXPECT_EQ(steps, (std::vector<std::string>{"report", "mail failed", "buttons"}));
  EXPECT_TRUE(run.Outcome().completed);
  EXPECT_EQ(run.Outcome().delivery.kept.report, kept);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "state" / "vela"), fs::directory_iterator()), 1);
}

TEST(KeepUnsentReport, NeverReplacesAFileAndRefusesAFolderThatIsALink) {
  const fs::path dir = fs::current_path() / "keep-unsent";
  fs::remove_all(dir);
  SurveyReportInputs in;
  in.customerName = "佐藤";
  in.mail.zippass = "z1p";
  const std::time_t at = 1766000000;
  const KeptReport first = KeepUnsentReport((dir / "state").string(), in, at);
  const KeptReport second = KeepUnsentReport((dir / "state").string(), in, at);
  ASSERT_FALSE(first.report.empty()) << first.error;
  ASSERT_FALSE(second.report.empty()) << second.error;
  EXPECT_NE(first.folder, second.folder) << "the same second gives a second name";
  EXPECT_NE(first.archive, second.archive);
  EXPECT_EQ(second.folder.substr(second.folder.size() - 2), "-2");

  fs::create_symlink(dir / "state", dir / "link");
  const KeptReport linked = KeepUnsentReport((dir / "link").string(), in, at);
  EXPECT_TRUE(linked.report.empty());
  EXPECT_NE(linked.error.find("not a folder of this user"), std::string::npos) << linked.error;
  EXPECT_TRUE(KeepUnsentReport("", in, at).report.empty());
}

}  // namespace
