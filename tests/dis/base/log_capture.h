// Test helper: opens the library log in the test's working directory and reads
// its lines back (the log is closed first so that everything is on disk).
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "dis/base/kex_log.h"

class LogCapture {
 public:
  LogCapture() {
    KexLog_Open();
    const char* name = KexLog_FileName();
    if (name != nullptr) name_ = name;
  }
  ~LogCapture() { KexLog_Close(); }

  const std::string& FileName() const { return name_; }

  // Closes the log and returns its lines (without the newline).
  std::vector<std::string> Lines() {
    KexLog_Close();
    std::vector<std::string> lines;
    std::ifstream in(name_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // True when a line of `level` from `function` ends in "; " + `message`.
  bool Has(const std::string& level, const std::string& function, const std::string& message) {
    for (const std::string& line : Lines()) {
      if (line.size() < 11 || line.find(" " + level + " " + function + ":(") != 10) continue;
      size_t sep = line.find("); ");
      if (sep != std::string::npos && line.substr(sep + 3) == message) return true;
    }
    return false;
  }

 private:
  std::string name_;
};
