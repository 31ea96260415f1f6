// vela-survey-cli's detection: the poll loop, the live progress and the table.
#include "cli/cli_detection.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/app_messages.h"

namespace vela {

namespace {

// Device texts may be long; the table cuts them to a column.
std::string Cut(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  size_t end = width - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // a whole character
  return text.substr(0, end) + "~";
}

// Columns on a terminal: wide (CJK) characters take two cells, so padding
// counts cells, not bytes.
size_t Cells(const std::string& text) {
  size_t cells = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    cells += (c >= 0xE1 && len == 3) ? 2 : 1;  // U+1100 and above: mostly wide
    i += len;
  }
  return cells;
}

std::string Pad(const std::string& text, size_t width) {
  const size_t cells = Cells(text);
  return cells >= width ? text + " " : text + std::string(width - cells, ' ');
}

const vela::DeviceRecord* RecordFor(const vela::DeviceRecordList& records, const std::string& mac) {
  for (const vela::DeviceRecord& r : records) {
    if (!mac.empty() && r.mac == mac) return &r;
  }
  return nullptr;
}

// The notes of a row: its marks (this PC, lost) and its caution message.
std::string Notes(const vela::DeviceRow& row, size_t cautionWidth) {
  std::string notes = DeviceRowMarks(row);
  if (row.caution) notes += (notes.empty() ? "! " : "  ! ") + Cut(row.remarks, cautionWidth);
  return notes;
}

// A new device as it is found, in the table's first columns.
std::string RowLine(const vela::DeviceRow& row) {
  return Pad(row.ip.empty() ? "-" : row.ip, 16) + Pad(row.mac.empty() ? "-" : row.mac, 19) +
         Pad(Cut(row.vendor.empty() ? "-" : row.vendor, 22), 24) + Pad(Cut(row.name, 40), 28) +
         Pad(Cut(row.type, 30), 18) + Notes(row, 60);
}

// "MM:SS" of MS.
std::string Clock(int64_t ms) {
  char text[32];
  snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(ms / 60000), static_cast<int>((ms / 1000) % 60));
  return text;
}

// What the terminal shows while detecting: a live line with the elapsed and
// remaining time and the count, and a line per new device. Not a terminal: nothing
// (the table follows at the end).
class Progress {
 public:
  Progress() : live_(isatty(STDOUT_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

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
  // A changed row: a new one is printed above the live line, and the count
  // follows at once.
  void Row(const vela::DeviceList& list, size_t index, bool added) {
    devices_ = list.Rows().size();
    if (!live_) return;
    if (added) {
      Clear();
      fprintf(stdout, "+ %s\n", RowLine(list.Rows()[index]).c_str());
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
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  size_t devices_ = 0;
  std::string remaining_;
};

}  // namespace

std::string CliDeviceTable(const vela::DeviceList& list, const vela::DeviceRecordList& records) {
  auto line = [](const std::string& ip, const std::string& mac, const std::string& vendor, const std::string& name,
                 const std::string& type, const std::string& product, const std::string& notes) {
    return Pad(ip, 16) + Pad(mac, 19) + Pad(vendor, 24) + Pad(name, 28) + Pad(type, 18) + Pad(product, 26) + notes +
           "\n";
  };
  std::string out = line("IPアドレス", "MACアドレス", "ベンダー", "機器名(PC名)", "機器種別", "メーカー/型番", "備考");
  for (const vela::DeviceRow& row : list.Rows()) {
    const vela::DeviceRecord* r = RecordFor(records, row.mac);
    std::string product;
    if (r != nullptr && r->maker != vela::kDeviceUnknown) product = r->maker;
    if (r != nullptr && r->modelName != vela::kDeviceUnknown) product += (product.empty() ? "" : " ") + r->modelName;
    out += line(row.ip.empty() ? "-" : row.ip, row.mac.empty() ? "-" : row.mac,
                Cut(row.vendor.empty() ? "-" : row.vendor, 22), Cut(row.name, 40), Cut(row.type, 30),
                Cut(product.empty() ? "-" : product, 40), Notes(row, 80));
  }
  return out + std::to_string(list.Rows().size()) + " 台\n";
}

CliDetectionResult RunCliDetection(SurveyRun& run, TPollHost& host, const SurveyState& state,
                                   const std::atomic<bool>& interrupted) {
  CliDetectionResult result;
  Progress progress;
  SurveyEvents events;
  events.detection.status = [&](const std::string& text) { progress.Status(text); };
  events.detection.remaining = [&](const std::string& text) { progress.Remaining(text); };
  events.detection.rowChanged = [&](size_t row, bool added) { progress.Row(run.Detection()->List(), row, added); };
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
    fputs(CliDeviceTable(run.Detection()->List(), state.devices).c_str(), stdout);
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
