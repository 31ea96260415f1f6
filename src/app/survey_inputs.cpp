// The survey's inputs from the system and the program folder.
#include "app/survey_inputs.h"

#include "diag/adapter_enum.h"
#include "server/app_constants.h"
#include "server/settings_loader.h"

namespace vela {

bool ListSurveyAdapters(AdapterList& list) { return EnumerateAdapters(list); }

bool LoadSettingsForSurvey(SurveySettings* settings) { return LoadSurveySettings(settings); }

std::string EulaFilePath() { return ProgramDirectory() + kEulaFileName; }

std::string ProgramTitle() { return std::string(kAppDisplayName) + " Ver." + kAppVersion; }

}  // namespace vela
