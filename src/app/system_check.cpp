// Operating-system check.
#include "app/system_check.h"

#include <cstdlib>
#include <sys/utsname.h>

namespace vela {

bool IsSupportedSystem(const std::string& sysname, const std::string& release) {
  if (sysname != "Linux") return false;
  char* end = nullptr;
  long major = std::strtol(release.c_str(), &end, 10);
  if (end == release.c_str()) return false;  // no leading number
  return major >= 4;
}

bool IsSupportedSystem() {
  utsname name{};
  if (uname(&name) != 0) return false;
  return IsSupportedSystem(name.sysname, name.release);
}

}  // namespace vela
