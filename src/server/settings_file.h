// The settings file parser: fills the settings part of the survey state from a
// "settings.xml" file.
#pragma once

#include <cstdint>
#include <string>

#include "server/survey_settings.h"

namespace vela {

// Files larger than this are refused (a settings file is a few kilobytes).
inline constexpr uint64_t kMaxSettingsFileBytes = 16u * 1024u * 1024u;

// Reads the file at path and fills *settings from the root's children, in document
// order, for the selected sections (SettingsSection bits; 0 = all). Answers false
// when the file cannot be read or parsed, has no root element, a "version" or
// "downloadUrl" has no text (stops there), or any other fault was met while
// reading (see the rules in the implementation); the state is then left as far
// as it was filled, not cleared. A root without children answers true.
bool ParseSettingsFile(const std::string& path, uint32_t sections, SurveySettings* settings);

// A C-style decimal conversion (leading blanks, sign, digits; 0 when none),
// clamped to the int range.
int SettingsDecimal(const char* text);

}  // namespace vela
