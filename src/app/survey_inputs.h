// Where a survey's inputs come from on this machine, for both front-ends:
// the adapters, the settings, the terms of use, and the program's name.
#pragma once

#include <string>

#include "diag/adapter_record.h"
#include "server/survey_settings.h"

namespace vela {

// The machine's adapters, in the system's order; false when they cannot be listed.
bool ListSurveyAdapters(AdapterList& list);

// The settings: the program folder's file, then the copy it names for download.
// Their "log" switch then decides whether the Discovery log file is written.
bool LoadSettingsForSurvey(SurveySettings* settings);

// The terms-of-use file in the program folder.
std::string EulaFilePath();

// "Vela導入サポートツール Ver.3.1.0": the window's title and the about box's text.
std::string ProgramTitle();

}  // namespace vela
