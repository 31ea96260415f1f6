// The settings file: any document through the settings parser, read from an
// in-memory file so that the parser's own file handling runs too.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "server/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static const int fd = memfd_create("settings.xml", MFD_CLOEXEC);
  if (fd < 0 || size > (1 << 20)) return 0;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  vela::SurveySettings settings;
  vela::ParseSettingsFile(path, 0, &settings);
  return 0;
}
