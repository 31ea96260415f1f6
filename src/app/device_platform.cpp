// Platforms across the device server's answers: a version is not lost to an
// answer that names only its family.
#include "app/device_platform.h"

#include <strings.h>

namespace vela {

bool PlatformRefines(const std::string& specific, const std::string& family) {
  return !family.empty() && specific.size() > family.size() + 1 && specific[family.size()] == ' ' &&
         strncasecmp(specific.c_str(), family.c_str(), family.size()) == 0;
}

std::string MergedPlatform(const std::string& stored, const std::string& incoming) {
  return PlatformRefines(stored, incoming) ? stored : incoming;
}

}  // namespace vela
