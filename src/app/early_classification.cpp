// EarlyClassification: the snapshot (a copy of the device data list made on
// the host's thread), the worker that renders and posts it, and the answer
// brought back to the host's thread.
#include "app/early_classification.h"

#include <strings.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "dis/base/kex_clock.h"
#include "dis/core/device_data_list.h"
#include "server/server_trace.h"

namespace vela {
namespace {

const char* const kFn = "EarlyClassification";

// A record stored in the copy; a UPnP list the original held in full fits again.
bool Stored(KEX_RESULT rc) { return rc == KEX_E_OK || rc == KEX_E_IGNORED; }

}  // namespace

struct EarlyClassification::Flight {
  mutable std::mutex lock;
  mutable std::condition_variable_any idle;
  bool busy = false;
  std::atomic<bool> cancel{false};
};

EarlyClassification::EarlyClassification(TDisHost& host, DeviceServerRequest request, Answered answered,
                                         EarlyClassificationLimits limits)
    : host_(host),
      request_(std::move(request)),
      answered_(std::move(answered)),
      rule_(limits),
      flight_(std::make_shared<Flight>()),
      alive_(std::make_shared<EarlyClassification*>(this)) {
  request_.log = false;
  request_.timeoutSeconds = kEarlyCallTimeoutSeconds;
  request_.trace = kFn;
}

EarlyClassification::~EarlyClassification() {
  *alive_ = nullptr;
  Close();
  worker_ = std::jthread();
}

void EarlyClassification::Close() {
  closed_ = true;
  flight_->cancel = true;
}

void EarlyClassification::WaitIdle(std::stop_token stop) const {
  std::unique_lock<std::mutex> hold(flight_->lock);
  flight_->idle.wait(hold, stop, [this] { return !flight_->busy; });
}

void EarlyClassification::Tick(uint32_t now, int64_t remainingMs, const TDisDeviceDataList* list) {
  if (closed_ || list == nullptr || !rule_.Due(now, remainingMs)) return;
  const uint64_t snapshot = rule_.CallStarted();
  TDisDeviceDataList* copy = CopyDeviceDataList(list);
  if (copy == nullptr) {
    ServerTrace(kFn, "call %d: the device data list could not be copied", rule_.Calls());
    rule_.CallEnded(false, now);
    return;
  }
  ServerTrace(DiagLevel::kInfo, kFn, "call %d: asking the device server about %d devices", rule_.Calls(),
              static_cast<int>(TDisDeviceDataListMap_Count(&copy->map)));
  if (worker_.joinable()) worker_.join();  // the last call has posted its answer
  {
    std::lock_guard<std::mutex> hold(flight_->lock);
    flight_->busy = true;
  }
  worker_ = std::jthread([flight = flight_, request = request_, copy, host = &host_,
                          alive = std::weak_ptr<EarlyClassification*>(alive_), snapshot] {
    std::string response;
    const int error = PostDeviceDataList(request, copy, &response, &flight->cancel);
    TDisDeviceDataList_Delete(copy);
    host->Post([alive, error, response = std::move(response), snapshot] {
      auto self = alive.lock();
      if (self && *self != nullptr) (*self)->OnCallDone(error, response, snapshot);
    });
    {
      std::lock_guard<std::mutex> hold(flight->lock);
      flight->busy = false;
    }
    flight->idle.notify_all();
  });
}

void EarlyClassification::OnCallDone(int error, const std::string& response, uint64_t snapshot) {
  const int call = rule_.Calls();
  rule_.CallEnded(error == 0, kexGetTickCountPeer());
  if (closed_) {
    ServerTrace(DiagLevel::kInfo, kFn, "call %d: answered after the detection ended; not used", call);
    return;
  }
  if (error != 0) {
    ServerTrace(DiagLevel::kInfo, kFn, "call %d: no answer (%d); nothing changes", call, error);
    return;
  }
  const std::vector<GuessedType> types = ReadGuessedTypes(response);
  const size_t shown = answered_ ? answered_(types, snapshot) : 0;
  ServerTrace(DiagLevel::kInfo, kFn, "call %d: %zu types answered, %zu shown as provisional", call, types.size(),
              shown);
}

TDisDeviceDataList* CopyDeviceDataList(const TDisDeviceDataList* list) {
  if (list == nullptr) return nullptr;
  TDisDeviceDataList* copy = DisDeviceDataList_New();
  if (copy == nullptr) return nullptr;
  bool ok = TDisDeviceDataList_SetLocalAddr(copy, list->localAddr) == KEX_E_OK &&
            TDisDeviceDataList_SetSubnetMask(copy, list->subnetMask) == KEX_E_OK &&
            TDisDeviceDataList_SetEnableFormat(copy, list->enableFormat) == KEX_E_OK;
  for (const TDisDeviceDataListMapEntry* e = TDisDeviceDataListMap_Next(&list->map, nullptr); ok && e != nullptr;
       e = TDisDeviceDataListMap_Next(&list->map, e)) {
    ok = TDisDeviceDataList_CreateEntry(copy, &e->ip, e->mac) == KEX_E_OK;
    for (const TDisData* data : e->data)
      if (ok && data != nullptr) ok = Stored(TDisDeviceDataList_SetEntryData(copy, &e->ip, e->mac, data));
    for (ListNode* n = TList_First(&e->upnpList); ok && n != nullptr; n = TList_Next(&e->upnpList, n))
      ok = Stored(TDisDeviceDataList_SetEntryData(copy, &e->ip, e->mac, static_cast<const TDisData*>(n->item)));
  }
  if (!ok) {
    TDisDeviceDataList_Delete(copy);
    return nullptr;
  }
  return copy;
}

size_t ApplyEarlyTypes(const std::vector<GuessedType>& types, const EarlyClassificationRule& rule,
                       uint64_t snapshot, DeviceList& list, DeviceRecordList& records) {
  size_t shown = 0;
  for (const GuessedType& t : types) {
    if (rule.ChangedSince(t.mac, snapshot)) continue;
    bool changed = false;
    for (const DeviceRow& row : list.Rows())
      if (strcasecmp(row.mac.c_str(), t.mac.c_str()) == 0 && !row.ip.empty()) changed = changed || rule.ChangedSince(row.ip, snapshot);
    if (!changed && list.SetProvisionalType(t.mac, t.type, records)) ++shown;
  }
  return shown;
}

}  // namespace vela
