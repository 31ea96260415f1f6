// The device server's answer merged into the device records: device type (a
// PC with its platform), name, platform, IP, maker and model per MAC; and the
// types alone, for an answer that is only shown (an early, provisional one).
#pragma once

#include <string>
#include <vector>

#include "app/device_record.h"

namespace vela {

// 0 when merged (or when the text does not parse as XML: nothing changes);
// -1 when the document has no root element.
int ApplyGuessResponse(const std::string& response, DeviceRecordList& records);

// One device type of an answer.
struct GuessedType {
  std::string mac;   // upper-case, as the records hold it
  std::string type;  // as the merge would set it: "PC(Windows 10)" for a PC with its platform
};

// The device types RESPONSE gives, in document order; devices without a MAC
// or without a type ("unknown") are left out. Empty when it is not an answer.
std::vector<GuessedType> ReadGuessedTypes(const std::string& response);

}  // namespace vela
