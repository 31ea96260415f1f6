// The device detection of vela-survey-cli: the survey's detection stage on the
// poll-loop host, its progress on standard output when that is a terminal,
// then the device table (cli_device_table.h: wide on a wide terminal, else
// narrow) and the classification outcome on standard output.
#pragma once

#include <atomic>
#include <string>

#include "app/survey_run.h"
#include "dis/base/poll_host.h"

namespace vela {

struct CliDetectionResult {
  bool started = false;     // false: the library could not start on the adapter
  bool interrupted = false;
  bool classified = false;
  int errorCode = 0;
  size_t devices = 0;       // rows of the device list at the end
};

// Runs RUN's detection stage on HOST for the state's duration; returns when
// its results are out (or INTERRUPTED becomes true). The detection text is in
// the state then.
CliDetectionResult RunCliDetection(SurveyRun& run, TPollHost& host, const SurveyState& state,
                                   const std::atomic<bool>& interrupted);

}  // namespace vela
