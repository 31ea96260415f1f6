// vela-survey-cli's detection: the poll loop, the live progress and the table.
#include "cli/cli_detection.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "app/app_messages.h"
#include "cli/cli_device_table.h"
#include "cli/cli_text_cells.h"

namespace vela {

namespace {

// "MM:SS" of MS.
std::string Clock(int64_t ms) {
  char text[32];
  snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(ms / 60000), static_cast<int>((ms / 1000) % 60));
  return text;
}

// What the terminal shows while detecting: a live line with the elapsed and
// remaining time and the count, a line per new device ("+"), and the line
// again when the type a device shows changes ("~", a provisional type from an
// early answer). Not a terminal: nothing (the table follows at the end).
class Progress {
 public:
  explicit Progress(size_t columns)
      : live_(columns > 0), width_(DeviceTableWidth(columns)), start_(std::chrono::steady_clock::now()) {}

  void Remaining(const std::string& text) {
    remaining_ = text;
    Redraw();
  }
  void Status(const std::string& text) {
    if (!live_) return;
    Clear();
    fprintf(stdout, "%s\n", text.c_str());
    Redraw();
  }
  // A changed row: a new one, or one that shows another type while DETECTING,
  // is printed above the live line, and the count follows at once.
  void Row(const vela::DeviceList& list, size_t index, bool added, bool detecting) {
    devices_ = list.Rows().size();
    if (index >= list.Rows().size()) return;
    const DeviceRow& row = list.Rows()[index];
    if (index >= types_.size()) types_.resize(index + 1);
    const bool retyped = !added && detecting && ShownType(row) != types_[index];
    types_[index] = ShownType(row);
    if (!live_) return;
    if (added || retyped) {
      Clear();
      const std::string line = DeviceFoundLine(row, width_ == 0 ? 0 : width_ - 2);
      fprintf(stdout, "%s %s", added ? "+" : "~", line.c_str());
    }
    Redraw();
  }
  void End() { Clear(); }

 private:
  void Clear() {
    if (live_ && drawn_) fputs("\r\033[K", stdout);
    drawn_ = false;
  }
  void Redraw() {
    if (!live_ || remaining_.empty()) return;
    Clear();
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    fprintf(stdout, "経過 %s  %s  検出された機器 %zu 台",
            Clock(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()).c_str(),
            remaining_.c_str(), devices_);
    fflush(stdout);
    drawn_ = true;
  }

  bool live_;
  size_t width_;  // of the device lines; 0: wide
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  size_t devices_ = 0;
  std::vector<std::string> types_;  // the type each row showed last
  std::string remaining_;
};

}  // namespace

CliDetectionResult RunCliDetection(SurveyRun& run, TPollHost& host, const SurveyState& state,
                                   const std::atomic<bool>& interrupted) {
  CliDetectionResult result;
  const size_t columns = TerminalColumns(STDOUT_FILENO);
  Progress progress(columns);
  SurveyEvents events;
  events.detection.status = [&](const std::string& text) { progress.Status(text); };
  events.detection.remaining = [&](const std::string& text) { progress.Remaining(text); };
  events.detection.rowChanged = [&](size_t row, bool added) {
    const DetectionRun* detection = run.Detection();
    progress.Row(detection->List(), row, added, detection->Phase() == DetectionPhase::kDetecting);
  };
  if (!run.Start(SurveyStage::kDetection, events)) return result;
  result.started = true;
  // Detection, a pause, the device server's 20 s and some slack.
  const int64_t limit = state.detectionDurationMs + 120000;
  host.RunUntil([&] { return run.StageDone() || interrupted.load(); },
                static_cast<uint32_t>(limit > 0 ? limit : 120000));
  progress.End();
  const bool finished = run.StageDone();
  const SurveyOutcome& outcome = run.Outcome();
  result.interrupted = !finished;
  result.classified = outcome.classified;
  result.errorCode = outcome.classifyError;
  result.devices = run.Detection()->List().Rows().size();
  if (finished) {
    fputs(CliDeviceTable(run.Detection()->List(), state.devices, DeviceTableWidth(columns)).c_str(), stdout);
    if (result.classified) {
      printf("機器の分類: サーバーアクセス成功\n");
    } else {
      printf("機器の分類: サーバーアクセス失敗 ErrorCode:%d (検出した名前と種別のまま)\n", result.errorCode);
    }
    fflush(stdout);
  }
  return result;
}

}  // namespace vela
