// When a detection asks the device server early, before its end: the rule,
// on the detection's millisecond clock (passed in; the rule keeps no clock).
//
//   - The device list is stable once it has been quiet for `quietMs`: no
//     device found, no fact reported, no device lost, and no early call ended
//     for that long.
//   - The first call goes out when the list is first stable, once the library
//     has reported at least one device.
//   - A later call goes out when the list is stable again and has changed a
//     lot since the snapshot of the last answered call: at least `minChanged`
//     devices new or with new facts, and at least one in `changedDivisor` of
//     the devices that snapshot held. After a call that got no answer, being
//     stable again is enough.
//   - At most `maxCalls` calls in a detection, never two at once, and none
//     once less than `endMarginMs` of detection is left: the call at the end
//     comes soon then.
//
// A device is known by a key: its MAC text, or its IP text when the event had
// no MAC. Each event stamps its device with the next number of a sequence; a
// call's snapshot is the number reached when it started, so a device changed
// since the snapshot is one stamped after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace vela {

struct EarlyClassificationLimits {
  uint32_t quietMs = 10000;
  int64_t endMarginMs = 30000;
  int maxCalls = 3;
  size_t minChanged = 3;
  size_t changedDivisor = 4;
};

class EarlyClassificationRule {
 public:
  explicit EarlyClassificationRule(EarlyClassificationLimits limits = {}) : limits_(limits) {}

  // A device found, lost or with a new fact: the device of KEY, at NOW.
  void OnDeviceEvent(const std::string& key, uint32_t now);

  // Whether a call should start at NOW, with REMAININGMS of detection left.
  bool Due(uint32_t now, int64_t remainingMs) const;
  // A call starts: the snapshot it asks about.
  uint64_t CallStarted();
  // The call has ended at NOW, ANSWERED or not.
  void CallEnded(bool answered, uint32_t now);

  // Whether the device of KEY had an event after SNAPSHOT.
  bool ChangedSince(const std::string& key, uint64_t snapshot) const;

  int Calls() const { return calls_; }
  bool InFlight() const { return inFlight_; }

 private:
  // Devices with an event after SNAPSHOT.
  size_t ChangedAfter(uint64_t snapshot) const;

  EarlyClassificationLimits limits_;
  uint64_t sequence_ = 0;                                // events so far
  std::unordered_map<std::string, uint64_t> stamps_;     // device key -> number of its last event
  uint32_t quietSince_ = 0;                              // the last event or call end
  bool inFlight_ = false;
  uint64_t flightSnapshot_ = 0;
  size_t flightDevices_ = 0;
  int calls_ = 0;
  bool lastAnswered_ = false;   // the last call got an answer
  uint64_t answeredSnapshot_ = 0;
  size_t answeredDevices_ = 0;  // devices known at that snapshot
};

}  // namespace vela
