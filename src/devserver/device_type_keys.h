// The device type keys that the survey's icon table knows: the only types the
// device server may answer, besides "PC" with a platform and "unknown".
#pragma once

#include <string>

namespace vela {

bool IsDeviceTypeKey(const std::string& type);

}  // namespace vela
