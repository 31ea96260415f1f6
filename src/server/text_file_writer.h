// "Write text file": writes bytes to a file that is created anew, after
// creating its missing folders, retrying while another process holds the file.
// Shared by the result log of detection, the saved survey report and the
// device server exchange's send.dat and receive.dat.
#pragma once

#include <string>

namespace vela {

enum WriteTextFileResult : int {
  kWriteTextOk = 0,
  kWriteTextOpenFailed = 253,  // the file did not open
  kWriteTextShort = 254,       // fewer bytes written than given
  kWriteTextFailed = 255,      // the write failed
};

struct WriteTextFileRetry {
  int attempts = 10;  // opens in all while the file is held elsewhere
  int delayMs = 250;
};

// Writes BYTES to PATH, replacing the file. A file held by another writer
// (an exclusive flock on it) is a sharing violation and is retried.
int WriteTextFile(const std::string& path, const std::string& bytes,
                  const WriteTextFileRetry& retry = {});

}  // namespace vela
