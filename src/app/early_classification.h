// Early classification: while a detection runs, the device server is asked
// about a snapshot of the device data list when early_classification_rule.h
// says so, on a worker of its own, so that the engines and the views never
// wait. Its answer gives rows provisional types (device_list.h); the call at
// the end of detection (detection_run.h) stays as it is, and its answer is
// the final one.
//   - An early call is bounded: each step of the request 5 s, 20 s in all. It
//     writes no send.dat or receive.dat: those belong to the call at the end.
//   - A call that fails, or whose answer comes after the detection has ended,
//     changes nothing; it is only logged.
//   - An answer is ignored for every device that changed since its snapshot.
// The log lines carry the name "EarlyClassification".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/device_list.h"
#include "app/early_classification_rule.h"
#include "app/guess_response.h"
#include "dis/base/host_drive.h"
#include "server/device_server_exchange.h"

struct TDisDeviceDataList;

namespace vela {

// Each time-out of an early call's request, in seconds.
inline constexpr int64_t kEarlyCallTimeoutSeconds = 5;

class EarlyClassification {
 public:
  // Called on the host's thread with an answer's types and the snapshot its
  // call asked about; returns how many rows took a provisional type.
  using Answered = std::function<size_t(const std::vector<GuessedType>& types, uint64_t snapshot)>;

  // REQUEST names the device server (the early call uses its own time-out and
  // writes no files). HOST must outlive this.
  EarlyClassification(TDisHost& host, DeviceServerRequest request, Answered answered,
                      EarlyClassificationLimits limits = {});
  // Closes, and waits for a call still on its way (within its bound).
  ~EarlyClassification();
  EarlyClassification(const EarlyClassification&) = delete;
  EarlyClassification& operator=(const EarlyClassification&) = delete;

  // A device found, lost or with a new fact (see the rule for KEY).
  void OnDeviceEvent(const std::string& key, uint32_t now) { rule_.OnDeviceEvent(key, now); }
  // On the detection's clock: starts a call about a copy of LIST when the
  // rule says so (REMAININGMS of detection left).
  void Tick(uint32_t now, int64_t remainingMs, const TDisDeviceDataList* list);
  // The detection has ended: no more calls, and an answer still on its way
  // is dropped.
  void Close();
  // From any thread: waits until no call is on its way, or STOP is asked.
  void WaitIdle(std::stop_token stop) const;

  const EarlyClassificationRule& Rule() const { return rule_; }

 private:
  struct Flight;  // what the worker shares
  void OnCallDone(int error, const std::string& response, uint64_t snapshot);

  TDisHost& host_;
  DeviceServerRequest request_;
  Answered answered_;
  EarlyClassificationRule rule_;
  bool closed_ = false;
  std::shared_ptr<Flight> flight_;
  // Closures posted from the worker check it: this may be gone by then.
  std::shared_ptr<EarlyClassification*> alive_;
  std::jthread worker_;  // last: joined before the rest goes
};

// A copy of LIST holding every entry, all of them to be rendered: a snapshot
// that another thread may render and post. Null when it cannot be made.
TDisDeviceDataList* CopyDeviceDataList(const TDisDeviceDataList* list);

// Gives the rows of LIST that TYPES names their provisional types, except the
// rows of devices that changed since SNAPSHOT (by MAC, or by the row's IP)
// and rows whose own type is known. The number of rows that took one.
size_t ApplyEarlyTypes(const std::vector<GuessedType>& types, const EarlyClassificationRule& rule,
                       uint64_t snapshot, DeviceList& list, DeviceRecordList& records);

}  // namespace vela
