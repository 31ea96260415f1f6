// Which survey modes the mode page offers, and the words it shows when it
// cannot offer one: the two modes with device detection need capture.
#pragma once

#include <string>

namespace vela {

// Whether `mode` can be chosen. DETECTION_REFUSAL says why device detection
// cannot run on this machine ("" when it can); the check-only mode is always
// offered.
bool SurveyModeAvailable(int mode, const std::string& detection_refusal);

// The explanation shown on the mode page under its buttons: which modes are
// greyed and why. "" when every mode can be chosen.
std::string ModeRefusalText(const std::string& detection_refusal);

// Why this process cannot detect devices, or "" when it can: it must hold
// CAP_NET_RAW and CAP_NET_ADMIN to capture and send its own frames.
std::string DetectionRefusal();
inline constexpr const char* kNoCaptureRightsText =
    "この PC では機器検出に必要なパケットキャプチャの権限（CAP_NET_RAW、CAP_NET_ADMIN）がありません。";

}  // namespace vela
