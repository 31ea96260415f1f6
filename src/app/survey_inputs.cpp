// The survey's inputs from the system and the program folder.
#include "app/survey_inputs.h"

#include "app/app_log.h"
#include "diag/adapter_enum.h"
#include "server/app_constants.h"
#include "server/settings_loader.h"

namespace vela {

bool ListSurveyAdapters(AdapterList& list) { return EnumerateAdapters(list); }

bool LoadSettingsForSurvey(SurveySettings* settings) {
  if (!LoadSurveySettings(settings)) return false;
  // The "log" switch decides whether this run leaves a Discovery log file.
  FollowSettingsLogSwitch(settings->log);
  return true;
}

std::string EulaFilePath() { return ProgramDirectory() + kEulaFileName; }

std::string ProgramTitle() { return std::string(kAppDisplayName) + " Ver." + kAppVersion; }

}  // namespace vela
