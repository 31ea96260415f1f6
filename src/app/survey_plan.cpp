// The order of a survey's stages and the choices that start one.
#include "app/survey_plan.h"

namespace vela {

const char* SurveyStageName(SurveyStage stage) {
  switch (stage) {
    case SurveyStage::kSettings: return "settings";
    case SurveyStage::kCheck: return "check";
    case SurveyStage::kDetection: return "detection";
    case SurveyStage::kCompletion: return "completion";
    case SurveyStage::kFinished: return "finished";
  }
  return "finished";
}

SurveyStage NextSurveyStage(SurveyStage done, int mode) {
  switch (done) {
    case SurveyStage::kSettings:
      return mode == kModeDetectOnly ? SurveyStage::kDetection : SurveyStage::kCheck;
    case SurveyStage::kCheck:
      return mode == kModeCheckOnly ? SurveyStage::kCompletion : SurveyStage::kDetection;
    case SurveyStage::kDetection: return SurveyStage::kCompletion;
    case SurveyStage::kCompletion:
    case SurveyStage::kFinished: return SurveyStage::kFinished;
  }
  return SurveyStage::kFinished;
}

int DurationChoiceForMinutes(int minutes) {
  for (int choice = 0; choice < kDefaultDurationChoice; ++choice)
    if (kDetectionMinutes[choice] == minutes) return choice;
  return kDefaultDurationChoice;
}

void ApplySurveyChoices(SurveyState& state, const SurveyChoices& choices) {
  state.mode = choices.mode;
  state.selected_adapter = choices.adapter;
  state.send_on_completion = choices.send;
  state.auto_exit = choices.send && choices.autoExit;
  if (choices.send) {
    state.customer_name = choices.customerName;
    state.licence_number = choices.licenceNumber;
  }
  state.duration_choice = choices.durationChoice;
  state.detection_duration_ms = DetectionDurationMs(choices.durationChoice);
  if (choices.detectSeconds > 0) state.detection_duration_ms = choices.detectSeconds * 1000LL;
  state.ResetForNewSurvey();
}

}  // namespace vela
