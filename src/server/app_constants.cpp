// The program directory and the temporary directory.
#include "server/app_constants.h"

#include <cstdlib>

#include "dis/base/peer_program_folder.h"

namespace vela {

static std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string ProgramDirectory() {
  const char* env = std::getenv(kProgramDirEnv);
  if (env != nullptr && *env != '\0') return WithSlash(env);
  return kexProgramFolderPeer();
}

std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  return WithSlash(env != nullptr && *env != '\0' ? env : "/tmp");
}

}  // namespace vela
