// Everything one run of vela-survey-cli found and did, for the summary on the
// terminal and the --json file.
#pragma once

#include <string>
#include <vector>

#include "app/survey_state.h"

namespace vela {

struct CliSurveyResult {
  int mode = 0;
  AdapterRecord adapter;
  bool checked = false;          // the communication check ran to its verdict
  bool usable = false;
  std::string verdict;           // the verdict's message text
  std::string routeOutput;
  PortCheckList ports;           // with each entry's result
  bool detectionRan = false;    // detection was asked for
  bool detectionStarted = false;
  bool classified = false;       // the device server answered
  int classifyError = 0;
  DeviceRecordList devices;
  bool send = false;             // the results were to be mailed
  bool delivered = false;
  std::vector<std::string> sentTo;  // the recipients of the mail that went out
  std::string sentAt;            // when it went out, "YYYY-MM-DD HH:MM:SS" local time
  std::string mailFailure;       // why the mail did not go out; empty when it did or none was asked
  std::string keptReport;        // where the unsent report was kept; empty: not kept
  std::string keptArchive;
  std::string savedPath;        // empty: not saved
  int exitCode = 0;
};

// The result as a JSON document.
std::string CliResultJson(const CliSurveyResult& result, const std::string& version);

}  // namespace vela
