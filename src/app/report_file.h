// The survey report as a file the user asked for: the name the Save As dialog
// proposes, the ".txt" rule, and the write with the reason when it fails.
#pragma once

#include <string>

namespace vela {

// CHOSEN unchanged when it contains ".txt" or ".TXT" anywhere, else + ".txt".
std::string ReportFilePath(const std::string& chosen);

// The desktop's "survey-params-YYYYMMDD.txt" for today.
std::string ProposedReportPath();

struct ReportSaveResult {
  bool saved = false;
  std::string path;    // the file written to (after the ".txt" rule)
  std::string reason;  // why it failed, in the system's words; may be empty
};

// Writes TEXT to CHOSEN (after the ".txt" rule); a failure is also logged.
ReportSaveResult SaveReportFile(const std::string& chosen, const std::string& text);

}  // namespace vela
