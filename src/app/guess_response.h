// The device server's answer merged into the device records: device type (a
// PC with its platform), name, platform, IP, maker and model per MAC.
#pragma once

#include <string>

#include "app/device_record.h"

namespace vela {

// 0 when merged (or when the text does not parse as XML: nothing changes);
// -1 when the document has no root element.
int ApplyGuessResponse(const std::string& response, DeviceRecordList& records);

}  // namespace vela
