// Reading the terms-of-use file.
#include "app/eula_text.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace vela {

std::string ReadEulaText(const std::string& path) {
  constexpr int kAttempts = 10;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
    if (errno == ENOENT || errno == ENOTDIR) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return "";
}

}  // namespace vela
