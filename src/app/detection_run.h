// One device detection as the detection page runs it, without a window: hosts
// the Discovery library on a TDisHost (engine timers 100 to 113 and the packet
// read 106), turns its events into the device data list and the device list,
// shows the remaining time, stops when the time is up, has the device server
// classify the devices on a finishing worker, and writes the result log and the
// detection text. The wizard's detection page and the CLI are its two views.
//
// While it detects, the device server may also be asked early
// (early_classification.h): those answers only give rows provisional types.
// The call on the finishing worker is the final one: it waits until no early
// call is on its way, and its answer is what the records and exports keep.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/device_list.h"
#include "app/early_classification.h"
#include "app/survey_state.h"
#include "diag/ping_sweep.h"
#include "dis/base/host_drive.h"

struct TDisLib;
struct TDisBaseDrive;
struct TDisDeviceDataList;

namespace vela {

enum class DetectionPhase { kIdle, kFailed, kDetecting, kFinishing, kFinished };

// Page timers besides the engines' (100 to 113).
enum : int { kDetectionTimerAutoExit = 400, kDetectionTimerClock = 500 };

// What the view shows; every call comes on the host's thread.
struct DetectionView {
  std::function<void(const std::string&)> status;     // the status line
  std::function<void(const std::string&)> remaining;  // "残り時間 %02d:%02d"
  std::function<void(size_t row, bool added)> rowChanged;
  std::function<void(bool enabled)> closeEnabled;     // the frame's close command
  std::function<void()> finishingStarted;             // the bar's finishing phase begins
  std::function<void()> finished;                     // results are out: "次へ(&N)" may be shown
  std::function<void()> autoAdvance;                  // auto exit: one second after finished
};

struct DetectionOptions {
  bool pingSweep = true;                 // sweep the subnet with ping while detecting
  PingSweepOptions sweep;                // the sweep's command and pace
  std::chrono::milliseconds sweepPause{3000};  // between the two passes
  std::chrono::milliseconds stopPause{200};    // after stopping the library
  std::string programDir;                // result log, send.dat; empty = the program folder
  std::vector<int> ports;                // ports to scan; empty = the library's list
};

class DetectionRun {
 public:
  // STATE and HOST must outlive the run. The run reads the adapter, the
  // duration, the settings and the flags of STATE and writes its device
  // records, detection text and run flags, all on the host's thread.
  DetectionRun(SurveyState& state, TDisHost& host, DetectionView view, DetectionOptions options = {});
  // Ends whatever still runs: the sweep and the finishing worker are cancelled
  // and joined, a running library is stopped and freed.
  ~DetectionRun();
  DetectionRun(const DetectionRun&) = delete;
  DetectionRun& operator=(const DetectionRun&) = delete;

  // Starts the library and the clock. False when detection cannot start
  // (library, service, data list or start failed): nothing runs then.
  bool Start();

  DetectionPhase Phase() const { return phase_; }
  const DeviceList& List() const { return list_; }
  // Steps of the finishing bar: 300 when the results will be sent, plus 18
  // per device record; known once finishing has started.
  int BarMaximum() const { return barMaximum_; }
  bool Classified() const { return classified_; }
  int ErrorCode() const { return errorCode_; }
  // Milliseconds of detection left (0 once the time is up).
  int64_t RemainingMs() const;

  // "残り時間 %02d:%02d" of MS.
  static std::string RemainingText(int64_t ms);

 private:
  static void OnPsvEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data,
                         void* context);
  void OnEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data);
  bool StartLibrary();
  void AddThisPc();
  void StopLibrary();
  void OnClock();
  void StopDetection();
  void OnExchangeDone(int error, const std::string& response);
  size_t OnEarlyAnswer(const std::vector<GuessedType>& types, uint64_t snapshot);
  // The device server settings of the state, for the calls.
  DeviceServerRequest ServerRequest() const;
  // The sweep worker: reads only its arguments.
  static void RunSweep(std::stop_token stop, const std::string& address, const std::string& mask,
                       const PingSweepOptions& sweep, std::chrono::milliseconds pause);
  CautionLists Cautions() const;

  SurveyState& state_;
  TDisHost& host_;
  DetectionView view_;
  DetectionOptions options_;
  DeviceList list_;

  std::unique_ptr<TDisLib> lib_;
  bool libInitialized_ = false;
  bool libRunning_ = false;
  TDisBaseDrive* drive_ = nullptr;
  TDisDeviceDataList* dataList_ = nullptr;
  DetectionPhase phase_ = DetectionPhase::kIdle;
  uint32_t startTick_ = 0;
  int barMaximum_ = 500;
  bool classified_ = false;
  int errorCode_ = 0;

  std::atomic<bool> cancel_{false};  // ends the device server request early
  // Early calls while detecting; it outlives the finishing worker, which waits for it.
  std::unique_ptr<EarlyClassification> early_;
  std::jthread sweep_;
  std::jthread finishing_;
  // Closures posted from the workers check it: the run may be gone by then.
  std::shared_ptr<DetectionRun*> alive_;
};

}  // namespace vela
