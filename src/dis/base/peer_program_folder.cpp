// The running program's folder through the /proc/self/exe link.
#include "dis/base/peer_program_folder.h"

#include <limits.h>
#include <unistd.h>

std::string kexProgramFolderPeer() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}
