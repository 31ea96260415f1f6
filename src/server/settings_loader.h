// Start-up settings loading: the local "settings.xml" in the program directory,
// the download of the current copy named by its "downloadUrl", and the version rule.
#pragma once

#include <string>

#include "server/survey_settings.h"

namespace vela {

// Reads "downloadUrl" from the local settings file, downloads downloadUrl +
// "settings.xml" to the temporary directory (10 s time-out) and parses that copy,
// or the local file when the download fails, into *settings. True when a file was
// parsed without fault and its version is supported. False (the caller shows
// message 117 and ends) for a missing or unreadable local file, a missing or empty
// "downloadUrl", a parse fault or an unsupported version.
bool LoadSurveySettings(SurveySettings* settings);

// True when the first dot-separated number of the version is 1 (each piece read
// like a C decimal conversion: "1.2.0" and "1" yes; "2.0.0", "0.9", "x" no).
bool IsSupportedSettingsVersion(const std::string& version);

}  // namespace vela
