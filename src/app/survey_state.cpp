// The survey state's transitions.
#include "app/survey_state.h"

namespace vela {

void SurveyState::ApplySettings(const vela::SurveySettings& loaded) {
  settings = loaded;
  port_list.clear();
  for (const vela::SettingsPortEntry& e : loaded.portList) {
    PortCheckEntry entry;
    entry.protocol = e.protocol;
    entry.port = e.port;
    entry.host = e.host;
    port_list.push_back(entry);
  }
}

void SurveyState::ResetForNewSurvey() {
  detection_text.clear();
  route_check_text.clear();
  port_check_text.clear();
  service_usable = true;
  executed = 0;
  succeeded = 0;
}

vela::SurveyReportInputs SurveyState::ReportInputs() const {
  vela::SurveyReportInputs in;
  in.customerName = customer_name;
  in.licenceNumber = licence_number;
  in.routeCheckText = route_check_text;
  in.portCheckText = port_check_text;
  in.detectionText = detection_text;
  in.executed = executed;
  in.succeeded = succeeded;
  in.sendOnCompletion = send_on_completion;
  in.autoExit = auto_exit;
  in.mail = settings.mail;
  return in;
}

}  // namespace vela
