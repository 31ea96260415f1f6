// Helpers shared by the fuzz targets: a quiet library log, and a reader that
// hands out the fuzzer's bytes piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dis/base/kex_log.h"
#include "dis/base/peer_init.h"

namespace fuzz {

// The library logs every rejected input; the log has no file while fuzzing and
// its debugger channel is turned off so that the fuzzer's own output stays readable.
inline void QuietLog() {
  static const bool once = [] {
    KexLog_SetDebuggerChannel(false);
    return true;
  }();
  (void)once;
}

// Starts the Discovery platform (Net-SNMP and its print defaults) once, with its
// log file closed again: every rejected input logs, and a file would grow by
// gigabytes in a long run. True when it started.
inline bool StartPlatformQuietly() {
  static const bool started = [] {
    QuietLog();
    const bool ok = kexInitializePeer();
    KexLog_Close();
    return ok;
  }();
  return started;
}

// Takes bytes from the front of the input.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t left() const { return size_; }
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  std::string_view Take(size_t n) {
    if (n > size_) n = size_;
    std::string_view out(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return out;
  }
  std::string_view Rest() { return Take(size_); }
  // The next line including its "\n" (or the rest when there is none).
  std::string_view Line() {
    size_t n = 0;
    while (n < size_ && data_[n] != '\n') ++n;
    return Take(n < size_ ? n + 1 : n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace fuzz
