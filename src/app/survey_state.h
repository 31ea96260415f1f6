// The survey state: what every page of the wizard (and the CLI) reads and
// writes — settings values, adapters and the chosen one, the user's choices,
// the check and detection results and the run flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "app/customer_rules.h"
#include "app/device_record.h"
#include "app/wizard_flow.h"
#include "diag/adapter_record.h"
#include "diag/port_check.h"
#include "report/survey_report.h"
#include "server/survey_settings.h"

namespace vela {

struct SurveyState {
  // From the settings file.
  vela::SurveySettings settings;
  PortCheckList portList;  // the settings' port list with the check results

  AdapterList adapters;
  AdapterRecord selectedAdapter;

  int64_t detectionDurationMs = DetectionDurationMs(kDefaultDurationChoice);
  int durationChoice = kDefaultDurationChoice;
  bool repeat = false;
  bool sendOnCompletion = false;
  bool autoExit = false;
  int mode = kModeCheckAndDetect;

  vela::DeviceRecordList devices;
  std::string customerName;
  std::string licenceNumber;

  std::string detectionText;
  std::string routeCheckText;
  std::string portCheckText;
  // vela::SurveyStep bits. Worker threads of the check page set them.
  std::atomic<unsigned> executed{0};
  std::atomic<unsigned> succeeded{0};
  std::atomic<bool> serviceUsable{true};

  // Takes the settings over and builds the port list from them.
  void ApplySettings(const vela::SurveySettings& loaded);
  // What the mode page clears before every survey (a repeated survey keeps
  // devices, customer fields and adapters).
  void ResetForNewSurvey();
  // The inputs of the report and the mail.
  vela::SurveyReportInputs ReportInputs() const;
};

}  // namespace vela
