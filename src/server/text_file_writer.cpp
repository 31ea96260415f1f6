// Write text file: folders, exclusive open with retries, one write.
#include "server/text_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vela {
namespace {

// Opened and exclusively locked descriptor, -1 on failure; SHARED tells
// whether the failure was another holder of the file.
int OpenExclusive(const std::string& path, bool& shared) {
  shared = false;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);  // results name the household
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    shared = errno == EWOULDBLOCK;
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

int WriteTextFile(const std::string& path, const std::string& bytes,
                  const WriteTextFileRetry& retry) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ignored;  // an open failure below reports the problem
    std::filesystem::create_directories(parent, ignored);
  }
  int fd = -1;
  for (int attempt = 1;; ++attempt) {
    bool shared = false;
    fd = OpenExclusive(path, shared);
    if (fd >= 0) break;
    if (!shared || attempt >= retry.attempts) return kWriteTextOpenFailed;
    std::this_thread::sleep_for(std::chrono::milliseconds(retry.delayMs));
  }
  ssize_t n;
  do {
    n = write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  const int rc = n < 0 ? kWriteTextFailed
                 : static_cast<size_t>(n) < bytes.size() ? kWriteTextShort
                                                          : kWriteTextOk;
  close(fd);
  return rc;
}

}  // namespace vela
