// The Japanese labels the device list shows: for a device type, and for the
// source of a device's name. Records, exports and the device server keep the
// type key itself ("Printer", "AV_STB", "PC(Windows 10)"); only what the user
// reads is translated.
#pragma once

#include <string>

#include "server/device_name_order.h"

namespace vela {

// The label of TYPE: the table's label for a known key; "パソコン(…)" for a PC
// with its platform ("PC(Windows 10)"); "不明" for "Unknown"; any other text
// (a type the table does not know) as it is.
std::string DeviceTypeLabel(const std::string& type);

// True when TYPE is a key of the label table.
bool HasDeviceTypeLabel(const std::string& type);

// Where a name came from, as the user reads it ("DHCPホスト名"); "" for none.
std::string NameSourceText(NameSource source);

}  // namespace vela
