// What the completion page says in words: the survey's verdict (can the Vela
// service be used here, what detection found) and what became of the results
// (sent to whom and when, or why not and where the report was kept). Plain
// texts for the wizard; the decisions stay out of the widgets.
#pragma once

#include <string>
#include <vector>

#include "app/survey_run.h"
#include "app/survey_state.h"

namespace vela {

enum class SummaryTone { kGood, kBad, kNeutral };

// A headline and the lines under it.
struct SummaryText {
  SummaryTone tone = SummaryTone::kNeutral;
  std::string headline;
  std::vector<std::string> lines;
};

// The verdict: with the communication check, whether the Vela service can
// be used (and how many ports failed); with detection, how many devices were
// found and whether the device server classified them.
SummaryText SurveyVerdictText(const SurveyState& state, const SurveyOutcome& outcome);

// The delivery: not to be sent, being sent, sent (when, to whom, from where
// through which server), or not sent (why, and where the report was kept).
SummaryText DeliveryText(const SurveyDelivery& delivery, bool sendOnCompletion, bool completed);

}  // namespace vela
