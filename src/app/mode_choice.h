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

// Why this process cannot detect devices, with the remedy, or "" when it can:
// it must hold CAP_NET_RAW and CAP_NET_ADMIN itself or be allowed to run the
// capture helper, which members of the group vela are.
std::string DetectionRefusal();
inline constexpr const char* kNoCaptureRightsText =
    "機器の検出に必要なパケットキャプチャの権限がありません。"
    "管理者にグループ vela への追加を依頼し、ログオンし直してください。";
// The same remedy in the words of the terminal programs and their manuals.
inline constexpr const char* kCaptureRemedyText =
    "ask an administrator to add you to the group vela, then log in again";

}  // namespace vela
