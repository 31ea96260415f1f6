// The MAC vendor registry of the survey: ieee-data's registry read once per
// process (the device server reads the same file), shared by every detection.
#pragma once

#include <string>

#include "server/oui_registry.h"

namespace vela {

// The registry of PATH (kDefaultOuiFile when empty), read on the first call and
// kept for the life of the process. A file that cannot be read gives an empty
// registry (every vendor unknown) and one warning on the diagnostic channel:
// detection goes on without vendors.
const OuiRegistry& MacVendors(const std::string& path = std::string());

}  // namespace vela
