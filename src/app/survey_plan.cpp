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
  state.selectedAdapter = choices.adapter;
  state.sendOnCompletion = choices.send;
  state.autoExit = choices.send && choices.autoExit;
  if (choices.send) {
    state.customerName = choices.customerName;
    state.licenceNumber = choices.licenceNumber;
  }
  state.durationChoice = choices.durationChoice;
  state.detectionDurationMs = DetectionDurationMs(choices.durationChoice);
  if (choices.detectSeconds > 0) state.detectionDurationMs = choices.detectSeconds * 1000LL;
  state.ResetForNewSurvey();
}

}  // namespace vela
