// The mode page's rules: detection modes need capture, by the program's own
// privileges or through the capture helper.
#include "app/mode_choice.h"

#include "app/wizard_flow.h"
#include "diag/capture_check.h"

namespace vela {

bool SurveyModeAvailable(int mode, const std::string& detection_refusal) {
  switch (mode) {
    case kModeCheckOnly: return true;
    case kModeCheckAndDetect:
    case kModeDetectOnly: return detection_refusal.empty();
    default: return false;
  }
}

std::string ModeRefusalText(const std::string& detection_refusal) {
  if (detection_refusal.empty()) return "";
  return "機器検出を行う2つの項目は選択できません。\n" + detection_refusal +
         "\nネットワーク診断のみ実施できます。";
}

std::string DetectionRefusal() {
  // Without the privileges itself the program captures through the helper.
  if (CanCaptureFrames(nullptr)) return "";
  return kNoCaptureRightsText;
}

}  // namespace vela
