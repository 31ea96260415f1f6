// Saving the survey report on request: the proposed file name, the ".txt"
// rule for the name the user chose, and the write itself (the Save As dialog
// belongs to the front-end).
#pragma once

#include <ctime>
#include <string>

namespace vela {

// The user's desktop folder: $XDG_DESKTOP_DIR, the XDG_DESKTOP_DIR line of
// the user-dirs file, else $HOME/Desktop.
std::string DesktopFolder();

// DESKTOP + "/survey-params-" + "%Y%m%d" of NOW + ".txt".
std::string ProposeSurveyReportPath(const std::string& desktop, const std::tm& now);

// CHOSEN unchanged when it contains ".txt" or ".TXT" anywhere, else + ".txt".
std::string ApplyReportFileExtension(const std::string& chosen);

// Writes REPORTTEXT to the chosen file (after the ".txt" rule). Answers the
// Write text file code; 0 means saved, and the page sets its delivered flag.
int SaveSurveyReport(const std::string& chosenPath, const std::string& reportText,
                     std::string* writtenPath = nullptr);

}  // namespace vela
