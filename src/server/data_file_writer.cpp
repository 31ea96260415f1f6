// WriteDataFile: folders, exclusive open with retries, one write.
#include "server/data_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vela {
namespace {

constexpr int kAttempts = 10;
constexpr int kDelayMs = 250;

// Opened, exclusively locked and emptied descriptor, or -1; *HELD tells whether
// another holder of the file was the reason.
int OpenExclusive(const std::string& path, bool* held) {
  *held = false;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *held = errno == EWOULDBLOCK;
    close(fd);
    return -1;
  }
  if (ftruncate(fd, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int WriteDataFile(const std::string& path, const std::string& bytes) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ignored;  // a failing open below reports the problem
    std::filesystem::create_directories(parent, ignored);
  }
  int fd = -1;
  for (int attempt = 1;; ++attempt) {
    bool held = false;
    fd = OpenExclusive(path, &held);
    if (fd >= 0) break;
    if (!held || attempt >= kAttempts) return 253;
    std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs));
  }
  size_t done = 0;
  int rc = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = 255;
      break;
    }
    if (n == 0) {
      rc = 254;
      break;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return rc;
}

}  // namespace vela
