// What a survey is before it runs: its stages in the order each mode runs
// them, and the choices (adapter, sending, customer, detection length) that
// the preparation page or the command line puts into the survey state.
#pragma once

#include <cstdint>
#include <string>

#include "app/survey_state.h"

namespace vela {

// The settings come first (the wizard loads them with its terms page, once
// for all surveys of the program); completion ends every mode.
enum class SurveyStage { kSettings, kCheck, kDetection, kCompletion, kFinished };

const char* SurveyStageName(SurveyStage stage);

// The stage that follows DONE in MODE; kFinished after completion.
SurveyStage NextSurveyStage(SurveyStage done, int mode);

// The duration choice (0 to 2) for a length in minutes: 5 and 10 as they are,
// anything else the longest.
int DurationChoiceForMinutes(int minutes);

struct SurveyChoices {
  int mode = kModeCheckAndDetect;
  AdapterRecord adapter;
  bool send = false;
  bool autoExit = false;           // only with send
  std::string customerName;        // kept only with send
  std::string licenceNumber;
  int durationChoice = kDefaultDurationChoice;
  int detectSeconds = 0;           // > 0: a shorter detection (tests, demonstrations)
};

// Puts CHOICES into STATE and clears what the previous survey left (a
// repeated survey keeps the devices and, without send, the customer fields).
void ApplySurveyChoices(SurveyState& state, const SurveyChoices& choices);

}  // namespace vela
