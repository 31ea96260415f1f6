// Checking and writing the CLI's output files.
#include "cli/cli_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vela {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool Fail(std::string* reason, const std::string& text) {
  *reason = text;
  return false;
}

bool FailErrno(std::string* reason, int error) { return Fail(reason, strerror(error)); }

}  // namespace

bool CheckWritableFolder(const std::string& dir, std::string* reason) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return FailErrno(reason, errno);
  if (!S_ISDIR(st.st_mode)) return FailErrno(reason, ENOTDIR);
  if (access(dir.c_str(), W_OK | X_OK) != 0) return FailErrno(reason, errno);
  return true;
}

bool CheckOutputFile(const std::string& path, std::string* reason) {
  if (path.empty()) return FailErrno(reason, ENOENT);
  if (path.back() == '/') return FailErrno(reason, EISDIR);
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return Fail(reason, "Is a symbolic link (not followed)");
    if (S_ISDIR(st.st_mode)) return FailErrno(reason, EISDIR);
    if (!S_ISREG(st.st_mode)) return Fail(reason, "Not a regular file");
  } else if (errno != ENOENT) {
    return FailErrno(reason, errno);
  }
  // The file is replaced by a rename, so its folder must take new files.
  if (!CheckWritableFolder(FolderOf(path), reason)) return false;
  // access() trusts the mode bits; a read-only mount or a full inode table
  // shows only when a file is made.
  std::string probe = path + ".XXXXXX";
  std::vector<char> name(probe.begin(), probe.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return FailErrno(reason, errno);
  close(fd);
  unlink(name.data());
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* reason) {
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return FailErrno(reason, errno);
  // A new file stays 0600 as mkstemp made it (it names the customer); a
  // replaced one keeps its mode.
  struct stat old {};
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
  size_t done = 0;
  int error = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(name.data(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(name.data());
    return FailErrno(reason, error);
  }
  return true;
}

}  // namespace vela
