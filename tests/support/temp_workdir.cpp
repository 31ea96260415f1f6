// The temporary working directory of a test executable.
#include "support/temp_workdir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TempWorkingDirectory::TempWorkingDirectory(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  ok_ = mkdtemp(path_.data()) != nullptr && chdir(path_.c_str()) == 0;
  if (!ok_) perror("test working directory");
}

TempWorkingDirectory::~TempWorkingDirectory() {
  if (ok_ && chdir("/") == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}
