// The survey state's transitions.
#include "app/survey_state.h"

namespace vela {

void SurveyState::ApplySettings(const vela::SurveySettings& loaded) {
  settings = loaded;
  portList.clear();
  for (const vela::SettingsPortEntry& e : loaded.portList) {
    PortCheckEntry entry;
    entry.protocol = e.protocol;
    entry.port = e.port;
    entry.host = e.host;
    portList.push_back(entry);
  }
}

void SurveyState::ResetForNewSurvey() {
  detectionText.clear();
  routeCheckText.clear();
  portCheckText.clear();
  serviceUsable = true;
  executed = 0;
  succeeded = 0;
}

vela::SurveyReportInputs SurveyState::ReportInputs() const {
  vela::SurveyReportInputs in;
  in.customerName = customerName;
  in.licenceNumber = licenceNumber;
  in.routeCheckText = routeCheckText;
  in.portCheckText = portCheckText;
  in.detectionText = detectionText;
  in.executed = executed;
  in.succeeded = succeeded;
  in.sendOnCompletion = sendOnCompletion;
  in.autoExit = autoExit;
  in.mail = settings.mail;
  return in;
}

}  // namespace vela
