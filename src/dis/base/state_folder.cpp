// The XDG state folder and private folder creation.
#include "dis/base/state_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string kexStateFolderPeer() {
  std::string state;
  // XDG_STATE_HOME counts only when it is an absolute path, as for every XDG folder.
  const char* xdg = getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      struct passwd* entry = getpwuid(getuid());
      home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::string();
    state = std::string(home) + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return state + "/vela";
}

bool kexMakeFolderPathPeer(const std::string& folder, std::string* error) {
  const std::string path = folder + "/";
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    if (error != nullptr) *error = part + ": " + strerror(errno);
    return false;
  }
  return true;
}
