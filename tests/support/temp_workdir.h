// A fresh temporary directory made the working directory for the life of the
// object, then removed: test executables run inside one, so that log files and
// other outputs never land in the source tree.
#pragma once

#include <string>

class TempWorkingDirectory {
 public:
  // Creates "$TMPDIR/<prefix>XXXXXX" (or under /tmp) and changes into it.
  explicit TempWorkingDirectory(const std::string& prefix);
  ~TempWorkingDirectory();
  TempWorkingDirectory(const TempWorkingDirectory&) = delete;
  TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};
