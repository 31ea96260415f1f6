// DetectionRun: the library's start and stop in the order the engines need,
// the clock, the events, and the finishing worker whose results come back to
// the host's thread.
#include "app/detection_run.h"

#include <cstdio>

#include "app/adapter_choice.h"
#include "app/app_messages.h"
#include "app/detection_export.h"
#include "app/guess_response.h"
#include "app/mac_vendors.h"
#include "dis/base/int_list.h"
#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/mac_addr.h"
#include "dis/base/net_util.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/core/device_data_list.h"
#include "dis/core/dis_lib.h"
#include "dis/proto/dis_base_drive.h"
#include "report/survey_report.h"
#include "server/app_constants.h"
#include "server/device_server_exchange.h"

namespace vela {
namespace {

constexpr int kBarDetecting = 500;
constexpr int kBarSendSteps = 300;
constexpr int kBarStepsPerDevice = 18;
constexpr uint32_t kClockPeriodMs = 500;
constexpr uint32_t kAutoExitDelayMs = 1000;

bool ParseAddr(const std::string& text, TNetAddr* out) {
  return kex_net_parse_ipaddr(text.c_str(), static_cast<int32_t>(text.size()), out) && out->type == KEX_NETADDR_IPV4;
}

template <typename F>
void Call(const F& fn) {
  if (fn) fn();
}

// Sleeps MS unless STOP is asked first.
void SleepUnless(std::stop_token stop, std::chrono::milliseconds ms) {
  const auto until = std::chrono::steady_clock::now() + ms;
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

DetectionRun::DetectionRun(SurveyState& state, TDisHost& host, DetectionView view, DetectionOptions options)
    : state_(state),
      host_(host),
      view_(std::move(view)),
      options_(std::move(options)),
      list_(state.selectedAdapter.defaultGateway),
      alive_(std::make_shared<DetectionRun*>(this)) {
  if (options_.programDir.empty()) options_.programDir = ProgramDirectory();
  list_.onRowChanged = [this](size_t row, bool added) {
    if (view_.rowChanged) view_.rowChanged(row, added);
  };
}

DetectionRun::~DetectionRun() {
  *alive_ = nullptr;
  cancel_ = true;
  host_.DisarmTimer(kDetectionTimerClock);
  host_.DisarmTimer(kDetectionTimerAutoExit);
  sweep_ = std::jthread();      // asks the sweep to stop, ends its pings, joins
  finishing_ = std::jthread();  // the request is cancelled; joins
  early_.reset();               // an early call on its way ends within its bound
  StopLibrary();
  if (dataList_ != nullptr) TDisDeviceDataList_Delete(dataList_);
  if (libInitialized_) TDisLib_Finalize(lib_.get());
}

CautionLists DetectionRun::Cautions() const {
  CautionLists c;
  c.types = &state_.settings.cautionTypes;
  c.names = &state_.settings.cautionNames;
  return c;
}

int64_t DetectionRun::RemainingMs() const {
  if (phase_ != DetectionPhase::kDetecting) return phase_ == DetectionPhase::kIdle ? state_.detectionDurationMs : 0;
  const int64_t left = state_.detectionDurationMs + startTick_ - kexGetTickCountPeer();
  return left > 0 ? left : 0;
}

std::string DetectionRun::RemainingText(int64_t ms) {
  if (ms < 0) ms = 0;
  char text[64];
  snprintf(text, sizeof text, "残り時間 %02d:%02d", static_cast<int>(ms / 60000), static_cast<int>((ms / 1000) % 60));
  return text;
}

bool DetectionRun::StartLibrary() {
  lib_ = std::make_unique<TDisLib>();
  if (!TDisLib_Initialize(lib_.get())) return false;
  libInitialized_ = true;
  TDisPsvService* service = nullptr;
  // One way back for every failure below: what was made is undone in reverse.
  auto fail = [&] {
    if (drive_ != nullptr) TDisBaseDrive_Delete(drive_);
    drive_ = nullptr;
    if (dataList_ != nullptr) TDisDeviceDataList_Delete(dataList_);
    dataList_ = nullptr;
    if (service != nullptr) TDisPsvService_SetEventCallback(service, nullptr, nullptr);
    TDisLib_Finalize(lib_.get());
    libInitialized_ = false;
    return false;
  };
  if (TDisLib_GetService(lib_.get(), &service) != KEX_E_OK ||
      TDisPsvService_SetEventCallback(service, &DetectionRun::OnPsvEvent, this) != KEX_E_OK) {
    return fail();
  }
  drive_ = DisBaseDrive_New(lib_->base, &host_);
  dataList_ = DisDeviceDataList_New();
  TNetAddr local{}, mask{};
  const AdapterRecord& adapter = state_.selectedAdapter;
  const bool addressed = ParseAddr(adapter.ipAddress, &local) && ParseAddr(adapter.subnetMask, &mask);
  if (drive_ == nullptr || dataList_ == nullptr || !addressed) {
    KEX_LOG(KEX_LOG_ERROR, "DetectionRun::Start", "%s", addressed ? "out of memory." : "no IPv4 address.");
    return fail();
  }
  const std::string nicId = NicId(adapter);
  TString* nic = String_NewCS(nicId.c_str());
  TDisPref_SetString(lib_->pref, nic);
  TString_Delete(nic);
  TDisPref_SetNetAddr(lib_->pref, DIS_PREF_KEY_A_LOCALADDR, &local);
  TDisPref_SetNetAddr(lib_->pref, DIS_PREF_KEY_A_NETMASK, &mask);
  TDisDeviceDataList_SetLocalAddr(dataList_, &local);
  TDisDeviceDataList_SetSubnetMask(dataList_, &mask);
  TDisDeviceDataList_SetEnableFormat(dataList_, true);
  if (!options_.ports.empty()) {
    TIntList* ports = IntList_NewArray(options_.ports.data(), static_cast<int32_t>(options_.ports.size()));
    TDisPref_SetPortList(lib_->pref, ports);
    TIntList_Delete(ports);
  }
  if (TDisLib_Start(lib_.get()) != KEX_E_OK) return fail();
  TDisBaseDrive_StartPacketRead(drive_);
  libRunning_ = true;
  return true;
}

// Clears the resume callbacks and disarms the engine timers, then stops.
void DetectionRun::StopLibrary() {
  if (drive_ != nullptr) {
    TDisBaseDrive_Delete(drive_);
    drive_ = nullptr;
  }
  if (libRunning_) {
    libRunning_ = false;
    TDisLib_Stop(lib_.get());
  }
}

bool DetectionRun::Start() {
  if (phase_ != DetectionPhase::kIdle) return false;
  if (!StartLibrary()) {
    phase_ = DetectionPhase::kFailed;
    return false;
  }
  phase_ = DetectionPhase::kDetecting;
  startTick_ = kexGetTickCountPeer();
  early_ = std::make_unique<EarlyClassification>(
      host_, ServerRequest(), [this](const std::vector<GuessedType>& types, uint64_t snapshot) {
        return OnEarlyAnswer(types, snapshot);
      });
  list_.SetVendors(&MacVendors());
  AddThisPc();
  barMaximum_ = kBarDetecting;
  host_.ArmTimer(kDetectionTimerClock, kClockPeriodMs, [this] { OnClock(); });
  if (view_.remaining) view_.remaining(RemainingText(RemainingMs()));
  if (options_.pingSweep) {
    sweep_ = std::jthread([address = state_.selectedAdapter.ipAddress, mask = state_.selectedAdapter.subnetMask,
                           sweep = options_.sweep, pause = options_.sweepPause](std::stop_token stop) {
      RunSweep(stop, address, mask, sweep, pause);
    });
  }
  return true;
}

// The survey's own PC is a device of the network too; its MAC comes from the
// platform's adapter map (empty when that does not know the adapter).
void DetectionRun::AddThisPc() {
  uint8_t mac8[8] = {};
  std::string mac;
  const std::string nicId = NicId(state_.selectedAdapter);
  if (kexDeviceGetMacAddrPeer(nicId.c_str(), mac8) == 0) {
    char text[KEX_MACADDR_TEXT_SIZE];
    MacAddr_WriteText(mac8, text);
    mac = text;
  }
  list_.AddThisPc(mac, state_.selectedAdapter.ipAddress, Cautions(), state_.devices);
}

void DetectionRun::OnPsvEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data,
                              void* context) {
  static_cast<DetectionRun*>(context)->OnEvent(event, mac, ip, data);
}

void DetectionRun::OnEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data) {
  if (dataList_ == nullptr || phase_ != DetectionPhase::kDetecting) return;
  switch (event) {
    case DIS_PSV_EVENT_DEVICE_FOUND:
      // Listed at once: a device found is a result even before any data.
      if (ip != nullptr && mac != nullptr) TDisDeviceDataList_CreateEntry(dataList_, ip, mac);
      list_.OnDeviceFound(mac, ip, Cautions(), state_.devices);
      break;
    case DIS_PSV_EVENT_DEVICE_LOST:
      // The row and the record stay, marked lost: only the document forgets the device.
      if (ip != nullptr) TDisDeviceDataList_DeleteEntry(dataList_, ip);
      list_.OnDeviceLost(mac, ip, state_.devices);
      break;
    case DIS_PSV_EVENT_DEVICE_DATA_NOTIFIED:
      if (data == nullptr) break;
      if (ip != nullptr && mac != nullptr) TDisDeviceDataList_SetEntryData(dataList_, ip, mac, data);
      list_.OnDataNotified(data, mac, ip, Cautions(), state_.devices);
      break;
    default:
      return;
  }
  // Every event is news about its device: the early calls' rule hears of it.
  const DeviceUpdate about = EventUpdate(mac, ip);
  const bool noMac = about.mac.empty() || about.mac == "00:00:00:00:00:00";
  const std::string& key = noMac ? about.ip : about.mac;
  if (!key.empty()) early_->OnDeviceEvent(key, kexGetTickCountPeer());
}

size_t DetectionRun::OnEarlyAnswer(const std::vector<GuessedType>& types, uint64_t snapshot) {
  // Only while detecting: from the end on, the final answer decides.
  if (phase_ != DetectionPhase::kDetecting) return 0;
  return ApplyEarlyTypes(types, early_->Rule(), snapshot, list_, state_.devices);
}

DeviceServerRequest DetectionRun::ServerRequest() const {
  DeviceServerRequest request;
  request.baseUrl = state_.settings.deviceServer.url;
  request.serverType = state_.settings.deviceServer.type;
  request.log = state_.settings.log;
  request.programDir = options_.programDir;
  return request;
}

void DetectionRun::OnClock() {
  if (phase_ != DetectionPhase::kDetecting) return;
  const uint32_t elapsed = kexGetTickCountPeer() - startTick_;
  if (state_.detectionDurationMs < 0 || static_cast<int64_t>(elapsed) > state_.detectionDurationMs) {
    StopDetection();
    return;
  }
  if (view_.remaining) view_.remaining(RemainingText(RemainingMs()));
  early_->Tick(kexGetTickCountPeer(), RemainingMs(), dataList_);
  host_.ArmTimer(kDetectionTimerClock, kClockPeriodMs, [this] { OnClock(); });
}

void DetectionRun::StopDetection() {
  if (view_.status) view_.status(AppMessageText(kMsgDetectionFinishing));
  host_.DisarmTimer(kDetectionTimerClock);
  if (view_.remaining) view_.remaining(RemainingText(0));
  state_.executed |= kStepDetection;
  state_.succeeded |= kStepDetection;
  if (view_.closeEnabled) view_.closeEnabled(false);
  StopLibrary();
  // The pings cannot add a device any more.
  sweep_.request_stop();
  // No early call from here on; one on its way is waited for below, and its answer dropped.
  early_->Close();

  barMaximum_ = (state_.sendOnCompletion ? kBarSendSteps : 0) +
                 kBarStepsPerDevice * static_cast<int>(state_.devices.size());
  phase_ = DetectionPhase::kFinishing;
  Call(view_.finishingStarted);

  // From here the worker is the only user of the data list until it reports.
  const DeviceServerRequest request = ServerRequest();
  TDisDeviceDataList* list = dataList_;
  const EarlyClassification* early = early_.get();
  const std::chrono::milliseconds pause = options_.stopPause;
  std::weak_ptr<DetectionRun*> alive = alive_;
  TDisHost* host = &host_;
  std::atomic<bool>* cancel = &cancel_;
  finishing_ = std::jthread([request, list, pause, alive, host, cancel, early](std::stop_token stop) {
    // The final call is never made beside an early one.
    early->WaitIdle(stop);
    SleepUnless(stop, pause);
    std::string response;
    const int error = stop.stop_requested() ? 0 : PostDeviceDataList(request, list, &response, cancel);
    if (stop.stop_requested()) return;
    host->Post([alive, error, response] {
      auto run = alive.lock();
      if (run && *run != nullptr) (*run)->OnExchangeDone(error, response);
    });
  });
}

void DetectionRun::OnExchangeDone(int error, const std::string& response) {
  if (finishing_.joinable()) finishing_.join();  // it has posted its last word
  classified_ = error == 0 && ApplyGuessResponse(response, state_.devices) == 0;
  if (classified_) {
    // The final answer replaces the early ones, also where it gives no type.
    list_.DropEarlyTypes(state_.devices);
    list_.RefreshFromRecords(state_.devices, Cautions());
  }
  errorCode_ = error;
  const std::tm now = LocalTimeNow();
  WriteResultLog(classified_, errorCode_, state_.devices, state_.settings.version, now, options_.programDir);
  state_.detectionText = BuildDetectionText(state_.devices, state_.settings.version, now);
  if (view_.status) view_.status(AppMessageText(kMsgDetectionFinished));
  phase_ = DetectionPhase::kFinished;
  if (dataList_ != nullptr) TDisDeviceDataList_Delete(dataList_);
  dataList_ = nullptr;
  if (libInitialized_) TDisLib_Finalize(lib_.get());
  libInitialized_ = false;
  Call(view_.finished);
  if (state_.autoExit) {
    host_.ArmTimer(kDetectionTimerAutoExit, kAutoExitDelayMs, [this] { Call(view_.autoAdvance); });
  } else if (view_.closeEnabled) {
    view_.closeEnabled(true);
  }
}

// At most two passes over the subnet, with a pause between them.
void DetectionRun::RunSweep(std::stop_token stop, const std::string& address, const std::string& mask,
                            const PingSweepOptions& sweep, std::chrono::milliseconds pause) {
  std::atomic<bool> cancel{false};
  std::stop_callback onStop(stop, [&cancel] { cancel = true; });
  for (int pass = 0; pass < 2 && !stop.stop_requested(); ++pass) {
    SubnetPingSweep(address, mask, &cancel, sweep);
    SleepUnless(stop, pause);
  }
}

}  // namespace vela
