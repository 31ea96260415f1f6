// EarlyClassificationRule: the stamps of the device events and the decision
// to ask, on a millisecond clock that wraps (differences are unsigned).
#include "app/early_classification_rule.h"

#include <algorithm>

namespace vela {

void EarlyClassificationRule::OnDeviceEvent(const std::string& key, uint32_t now) {
  stamps_[key] = ++sequence_;
  quietSince_ = now;
}

size_t EarlyClassificationRule::ChangedAfter(uint64_t snapshot) const {
  size_t changed = 0;
  for (const auto& [key, stamp] : stamps_)
    if (stamp > snapshot) ++changed;
  return changed;
}

bool EarlyClassificationRule::Due(uint32_t now, int64_t remainingMs) const {
  if (inFlight_ || calls_ >= limits_.maxCalls || stamps_.empty()) return false;
  if (remainingMs < limits_.endMarginMs) return false;
  if (static_cast<uint32_t>(now - quietSince_) < limits_.quietMs) return false;
  // Stable. The first call, and a call after one left unanswered, need no more.
  if (!lastAnswered_) return true;
  const size_t changed = ChangedAfter(answeredSnapshot_);
  const size_t share = limits_.changedDivisor > 0 ? answeredDevices_ / limits_.changedDivisor : 0;
  return changed >= std::max(limits_.minChanged, share);
}

uint64_t EarlyClassificationRule::CallStarted() {
  inFlight_ = true;
  ++calls_;
  flightSnapshot_ = sequence_;
  flightDevices_ = stamps_.size();
  return flightSnapshot_;
}

void EarlyClassificationRule::CallEnded(bool answered, uint32_t now) {
  if (!inFlight_) return;
  inFlight_ = false;
  quietSince_ = now;
  lastAnswered_ = answered;
  if (answered) {
    answeredSnapshot_ = flightSnapshot_;
    answeredDevices_ = flightDevices_;
  }
}

bool EarlyClassificationRule::ChangedSince(const std::string& key, uint64_t snapshot) const {
  const auto it = stamps_.find(key);
  return it != stamps_.end() && it->second > snapshot;
}

}  // namespace vela
