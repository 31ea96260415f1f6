// A whole detection run on loopback ("lo", 127.0.0.1/30: nothing leaves the
// machine) driven by the poll-loop host: the clock, the end when the time is
// up, the finishing worker's results back on the host's thread, the result
// log and the detection text, auto exit, and ending a run at any moment.
#include "app/detection_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/detection_export.h"
#include "diag/capture_check.h"
#include "dis/base/fake_clock.h"
#include "dis/base/kex_clock.h"
#include "dis/base/poll_host.h"
#include "dis/base/peer_init.h"
#include "report/survey_report.h"

using namespace vela;

namespace {

namespace fs = std::filesystem;

struct Seen {
  std::vector<std::string> status;
  std::vector<std::string> remaining;
  int finishingStarted = 0;
  int finished = 0;
  uint32_t finished_at = 0;  // the library's clock when the run said it had finished
  int autoAdvance = 0;
  std::vector<bool> close;
};

class DetectionRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kexInitializePeer()); }
  static void TearDownTestSuite() { kexFinalizePeer(); }

  void SetUp() override {
    if (!HasNetworkCapabilities()) GTEST_SKIP() << "capturing on lo needs CAP_NET_RAW and CAP_NET_ADMIN";
    state.selectedAdapter.connectionName = "lo";
    state.selectedAdapter.guid = "{lo}";
    state.selectedAdapter.ipAddress = "127.0.0.1";
    state.selectedAdapter.subnetMask = "255.255.255.252";
    state.detectionDurationMs = 1500;
    state.settings.version = "9.9";
    // Nothing answers there.
    state.settings.deviceServer.url = "http://127.0.0.1:9/";
    options.pingSweep = false;
    options.stopPause = std::chrono::milliseconds(0);
    options.programDir = (fs::current_path() / "program").string();
  }

  vela::DetectionView View() {
    vela::DetectionView v;
    v.status = [this](const std::string& t) { seen.status.push_back(t); };
    v.remaining = [this](const std::string& t) { seen.remaining.push_back(t); };
    v.finishingStarted = [this] { ++seen.finishingStarted; };
    v.finished = [this] {
      ++seen.finished;
      seen.finished_at = kexGetTickCountPeer();
    };
    v.autoAdvance = [this] { ++seen.autoAdvance; };
    v.closeEnabled = [this](bool enabled) { seen.close.push_back(enabled); };
    return v;
  }

  SurveyState state;
  vela::DetectionOptions options;
  TPollHost host;
  Seen seen;
};

TEST(DetectionRunText, RemainingTimeIsMinutesAndSeconds) {
  EXPECT_EQ(vela::DetectionRun::RemainingText(900000), "残り時間 15:00");
  EXPECT_EQ(vela::DetectionRun::RemainingText(299999), "残り時間 04:59");
  EXPECT_EQ(vela::DetectionRun::RemainingText(0), "残り時間 00:00");
  EXPECT_EQ(vela::DetectionRun::RemainingText(-5), "残り時間 00:00");
}

TEST_F(DetectionRunTest, EndsWhenTheTimeIsUpAndWritesTheResults) {
  vela::DetectionRun run(state, host, View(), options);
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.Phase(), vela::DetectionPhase::kDetecting);
  EXPECT_TRUE(host.IsTimerArmed(vela::kDetectionTimerClock));
  host.RunUntil([&] { return seen.finished > 0; }, 15000);

  ASSERT_EQ(run.Phase(), vela::DetectionPhase::kFinished);
  EXPECT_EQ(seen.remaining.front(), "残り時間 00:01");
  EXPECT_EQ(seen.remaining.back(), "残り時間 00:00");
  ASSERT_EQ(seen.status.size(), 2u);
  EXPECT_EQ(seen.status[0], "機器検出終了処理中・・・");
  EXPECT_EQ(seen.status[1], "機器検出を終了しました。");
  EXPECT_EQ(seen.finishingStarted, 1);
  EXPECT_EQ(run.BarMaximum(), 18 * static_cast<int>(state.devices.size()));  // nothing to send
  EXPECT_EQ(seen.close, (std::vector<bool>{false, true}));
  EXPECT_EQ(state.executed & vela::kStepDetection, vela::kStepDetection);
  EXPECT_EQ(state.succeeded & vela::kStepDetection, vela::kStepDetection);
  EXPECT_FALSE(host.IsTimerArmed(vela::kDetectionTimerClock));
  EXPECT_TRUE(host.ArmedTimers().empty()) << "an engine timer is left armed";

  // Loopback shows the machine itself (127.0.0.1, the all-zero MAC), so the
  // document is not empty. Nothing listens where the device server should
  // be: the failure line, then one line per device record.
  EXPECT_FALSE(run.Classified());
  EXPECT_EQ(state.detectionText.rfind(vela::kDetectionTextHeader, 0), 0u);
  EXPECT_EQ(std::count(state.detectionText.begin(), state.detectionText.end(), '\n'),
            1 + static_cast<long>(state.devices.size()));
  int logs = 0;
  for (const auto& e : fs::directory_iterator(options.programDir)) {
    ASSERT_EQ(e.path().filename().string().rfind("result_log_", 0), 0u) << e.path();
    std::ifstream in(e.path(), std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(log.rfind("サーバーアクセス失敗 ErrorCode:" + std::to_string(run.ErrorCode()) + "\n", 0), 0u) << log;
    EXPECT_NE(run.ErrorCode(), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + static_cast<long>(state.devices.size())) << log;
    ++logs;
  }
  EXPECT_EQ(logs, 1);
  EXPECT_EQ(seen.autoAdvance, 0);
}

TEST_F(DetectionRunTest, AutoExitAdvancesOneSecondAfterFinishing) {
  state.autoExit = true;
  state.sendOnCompletion = true;
  vela::DetectionRun run(state, host, View(), options);
  ASSERT_TRUE(run.Start());
  host.RunUntil([&] { return seen.finished > 0; }, 15000);
  ASSERT_EQ(seen.finished, 1);
  EXPECT_EQ(run.BarMaximum(), 300 + 18 * static_cast<int>(state.devices.size()));
  EXPECT_EQ(seen.close, std::vector<bool>{false});  // stays greyed: the program moves on by itself
  // The library is gone; the auto-exit timer is all that is left, so the
  // clock can be stepped from the moment the run finished.
  EXPECT_EQ(host.ArmedTimers(), std::vector<int>{vela::kDetectionTimerAutoExit});
  FakeClock clock(seen.finished_at);
  clock.Advance(999);
  host.RunUntil([&] { return seen.autoAdvance > 0; }, 0);
  EXPECT_EQ(seen.autoAdvance, 0) << "too early";
  clock.Advance(50);  // the timer is armed just after the run says it finished
  host.RunUntil([&] { return seen.autoAdvance > 0; }, 0);
  EXPECT_EQ(seen.autoAdvance, 1);
}

TEST_F(DetectionRunTest, ANegativeDurationEndsAtTheFirstTick) {
  state.detectionDurationMs = -1;
  vela::DetectionRun run(state, host, View(), options);
  ASSERT_TRUE(run.Start());
  host.RunUntil([&] { return seen.finished > 0; }, 5000);
  EXPECT_EQ(run.Phase(), vela::DetectionPhase::kFinished);
}

TEST_F(DetectionRunTest, ARunCanBeEndedWhileDetectingOrFinishing) {
  {
    vela::DetectionRun run(state, host, View(), options);
    ASSERT_TRUE(run.Start());
    host.RunUntil(nullptr, 300);
  }  // the library is stopped and freed here
  EXPECT_TRUE(host.ArmedTimers().empty());

  // The sweep is a real worker too: ending the run ends its pings (the
  // command only sleeps here, so nothing is sent).
  options.pingSweep = true;
  options.sweep.ping = {"sh", "-c", "sleep 30", "sweep"};  // the address lands in $1
  options.sweep.pacing = std::chrono::milliseconds(10);
  options.stopPause = std::chrono::milliseconds(20000);  // the worker is still pausing
  {
    vela::DetectionRun run(state, host, View(), options);
    ASSERT_TRUE(run.Start());
    host.RunUntil([&] { return seen.finishingStarted > 0; }, 5000);
    EXPECT_EQ(run.Phase(), vela::DetectionPhase::kFinishing);
  }  // cancels the pause and the pings, joins both workers
  EXPECT_EQ(seen.finished, 0);
  host.RunUntil(nullptr, 100);  // a late report of the worker would land here
  EXPECT_EQ(seen.finished, 0);
}

TEST_F(DetectionRunTest, AnAdapterWithoutAnAddressDoesNotStart) {
  state.selectedAdapter.ipAddress = "";
  vela::DetectionRun run(state, host, View(), options);
  EXPECT_FALSE(run.Start());
  EXPECT_EQ(run.Phase(), vela::DetectionPhase::kFailed);
  EXPECT_TRUE(host.ArmedTimers().empty());
}

}  // namespace
