// The run's private temporary folder.
#include "app/private_temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "server/app_constants.h"

namespace vela {

bool PrivateTempFolder::Create(const std::string& prefix, std::string* error) {
  Remove();
  const std::string parent = TempDirectory();
  const std::string pattern = parent + prefix + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    if (error != nullptr) *error = parent + ": " + strerror(errno);
    return false;
  }
  path_ = name.data();
  return true;
}

void PrivateTempFolder::UseAsTmpdir() const {
  if (!path_.empty()) setenv("TMPDIR", path_.c_str(), 1);
}

void PrivateTempFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace vela
