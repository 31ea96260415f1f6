// The single-instance lock: an exclusive flock on a machine-wide lock file
// named after the program's mutex name. The kernel releases it when the
// process dies, so a crashed copy never blocks the next one; the file is
// opened read-only and left readable by all, so the file a run of one user
// (root included) leaves behind never blocks another user's run.
#pragma once

#include <string>

namespace vela {

class InstanceLock {
 public:
  // Directory of the lock file: $VELA_LOCK_DIR when set (tests run side by
  // side), else /run/lock (or /tmp when that does not exist).
  static std::string DefaultDirectory();

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process now holds the lock; false when another holds it or
  // the file cannot be opened (error() tells which).
  bool Acquire(const std::string& directory = DefaultDirectory());
  void Release();
  bool held() const { return fd_ >= 0; }
  bool already_running() const { return alreadyRunning_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  bool alreadyRunning_ = false;
  std::string error_;
};

inline constexpr const char* kInstanceMutexName = "Global\\QRZ_VELA_SURVEY_TOOL";
// The lock file holds nothing; every user must be able to open it to lock it.
inline constexpr unsigned kInstanceLockFileMode = 0444;

}  // namespace vela
