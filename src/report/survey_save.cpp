// Save rules of the survey report.
#include "report/survey_save.h"

#include <cstdlib>
#include <fstream>

#include "server/text_file_writer.h"

namespace vela {
namespace {

// The value of XDG_DESKTOP_DIR in a user-dirs file, "$HOME" expanded.
std::string DesktopFromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value;
  }
  return std::string();
}

}  // namespace

std::string DesktopFolder() {
  const char* env = std::getenv("XDG_DESKTOP_DIR");
  if (env != nullptr && *env != '\0') return env;
  const char* home_env = std::getenv("HOME");
  const std::string home = home_env != nullptr ? home_env : "";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs = (config != nullptr && *config != '\0' ? std::string(config)
                                                                 : home + "/.config") +
                           "/user-dirs.dirs";
  std::string desktop = DesktopFromUserDirs(dirs, home);
  return desktop.empty() ? home + "/Desktop" : desktop;
}

std::string ProposeSurveyReportPath(const std::string& desktop, const std::tm& now) {
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &now);
  return desktop + "/survey-params-" + date + ".txt";
}

std::string ApplyReportFileExtension(const std::string& chosen) {
  if (chosen.find(".txt") != std::string::npos || chosen.find(".TXT") != std::string::npos)
    return chosen;
  return chosen + ".txt";
}

int SaveSurveyReport(const std::string& chosenPath, const std::string& reportText,
                     std::string* writtenPath) {
  const std::string path = ApplyReportFileExtension(chosenPath);
  if (writtenPath != nullptr) *writtenPath = path;
  return WriteTextFile(path, reportText);
}

}  // namespace vela
