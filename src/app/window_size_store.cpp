// Reading and writing the wizard window's size file.
#include "app/window_size_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "dis/base/state_folder.h"

namespace vela {

namespace {

// Larger than any screen; the file is outside input too.
constexpr int kLargestSide = 16384;
constexpr std::streamsize kLargestFile = 256;

bool ReadValue(const std::string& line, const char* key, int* value) {
  const std::string prefix = std::string(key) + "=";
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string digits = line.substr(prefix.size());
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::stoi(digits);
  return true;
}

}  // namespace

std::string DefaultWindowSizePath() {
  const std::string folder = kexStateFolderPeer();
  return folder.empty() ? std::string() : folder + "/wizard-window";
}

WindowSize LoadWindowSize(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path);
  if (!in) return {};
  std::string text(static_cast<size_t>(kLargestFile), '\0');
  in.read(text.data(), kLargestFile);
  text.resize(static_cast<size_t>(in.gcount()));
  int width = 0;
  int height = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!ReadValue(line, "width", &width)) ReadValue(line, "height", &height);
    start = end + 1;
  }
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return {};
  return {width, height};
}

bool SaveWindowSize(const std::string& path, WindowSize size) {
  if (path.empty() || !size.valid()) return false;
  const size_t slash = path.rfind('/');
  std::string error;
  if (slash != std::string::npos && slash > 0 && !kexMakeFolderPathPeer(path.substr(0, slash), &error)) return false;
  // Written beside and renamed over, so that a crash never leaves half a file.
  const std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string text =
      "width=" + std::to_string(size.width) + "\nheight=" + std::to_string(size.height) + "\n";
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace vela
