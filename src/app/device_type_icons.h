// The device type icon table: which picture of the icon strip (images 36
// pixels wide) shows a device type, and the caution lists' lookup.
#pragma once

#include <string>
#include <vector>

#include "server/survey_settings.h"

namespace vela {

inline constexpr int kIconStripWidth = 36;
inline constexpr int kIconGateway = 25;
inline constexpr int kIconPcPlatform = 17;
inline constexpr int kIconOther = 31;

// The exact key's index; a type containing "PC(" gives 17; anything else 31.
int DeviceTypeIcon(const std::string& type);

// Every index the table uses, ascending (the pictures to paint).
const std::vector<int>& DeviceTypeIconIndexes();

// Caution lookup: the message of the first entry whose lower-cased name equals
// the lower-cased KEY; false when none does.
bool LookupCaution(const std::string& key, const std::vector<CautionEntry>* list, std::string* message);

}  // namespace vela
