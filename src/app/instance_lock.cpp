// Single-instance lock over flock, shared by every user of the machine.
#include "app/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vela {

namespace {

// "Global\QRZ_VELA_SURVEY_TOOL" → "Global_QRZ_VELA_SURVEY_TOOL.lock": the
// backslash cannot stand in a file name.
std::string LockFileName() {
  std::string name = kInstanceMutexName;
  for (char& c : name) {
    if (c == '\\' || c == '/') c = '_';
  }
  return name + ".lock";
}

// Read-only is all flock needs, so any user can lock a file that another
// user's run left behind. Never through a link, never blocking on a FIFO
// planted under the name (the lock folder is writable by everyone).
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The lock file, opened; -1 with errno. An existing file is opened without
// O_CREAT: in a sticky folder the kernel refuses O_CREAT on another user's
// file even to root (protected_regular).
int OpenLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = open(path.c_str(), kOpenFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, kInstanceLockFileMode);
    if (fd >= 0) {
      // Readable by all whatever the umask, so that the next run of any user
      // can open it.
      fchmod(fd, kInstanceLockFileMode);
      return fd;
    }
    if (errno != EEXIST) return -1;
    // Another run created it between the two opens: open that one.
  }
  return -1;
}

}  // namespace

std::string InstanceLock::DefaultDirectory() {
  const char* dir = std::getenv("VELA_LOCK_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  struct stat st {};
  if (stat("/run/lock", &st) == 0 && S_ISDIR(st.st_mode)) return "/run/lock";
  return "/tmp";
}

bool InstanceLock::Acquire(const std::string& directory) {
  Release();
  alreadyRunning_ = false;
  error_.clear();
  std::string path = directory + "/" + LockFileName();
  int fd = OpenLockFile(path);
  if (fd < 0) {
    error_ = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = path + ": not a regular file";
    close(fd);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    alreadyRunning_ = (errno == EWOULDBLOCK);
    error_ = path + ": " + (alreadyRunning_ ? "held by another running copy" : std::strerror(errno));
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace vela
