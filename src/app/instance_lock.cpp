// Single-instance lock over flock.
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
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error_ = path + ": " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    alreadyRunning_ = (errno == EWOULDBLOCK);
    error_ = path + ": " + std::strerror(errno);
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
