// The program directory and the temporary directory.
#include "server/app_constants.h"

#include <cstdlib>
#include <limits.h>
#include <unistd.h>

namespace vela {

static std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string ProgramDirectory() {
  const char* env = std::getenv(kProgramDirEnv);
  if (env != nullptr && *env != '\0') return WithSlash(env);
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return std::string();
  std::string exe(path, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return std::string();
  return exe.substr(0, slash + 1);
}

std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  return WithSlash(env != nullptr && *env != '\0' ? env : "/tmp");
}

}  // namespace vela
