// The diagnostic channel: a threshold, one sink (standard error or a file) and
// one lock. A line is formatted and cleaned on the caller's stack first; only
// the finished line is written under the lock, with one write where possible.
#include "diag/diag_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "dis/base/state_folder.h"
#include "dis/base/text_escape.h"

namespace vela {
namespace {

std::atomic<int> g_threshold{static_cast<int>(DiagLevel::kWarning)};

struct Sink {
  std::mutex lock;
  int fd = -1;  // the log file; standard error while negative
  bool holding = false;  // no file yet: lines wait in `held`
  std::string held;
  bool heldCut = false;
};

// Held lines beyond this are dropped (a note in the file says so).
constexpr size_t kMaxHeld = 1024 * 1024;

Sink& TheSink() {
  static Sink sink;
  return sink;
}

// A line longer than this is cut (a server's answer can be anything).
constexpr size_t kMaxLine = 16 * 1024;

const char* LevelName(DiagLevel level) {
  switch (level) {
    case DiagLevel::kError: return "ERROR";
    case DiagLevel::kWarning: return "WARN";
    case DiagLevel::kInfo: return "INFO";
    case DiagLevel::kVerbose: return "VERBOSE";
  }
  return "---";
}

// Control characters inside a line (a peer's CR LF, an escape sequence, a C1
// CSI, a bidi override) would split the line, drive the terminal or reorder
// what it shows; they are written escaped. Tabs stay.
void AppendClean(std::string* out, const char* text, size_t length) {
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  kexAppendEscapedText(out, text, length, true);
  out->push_back('\n');
}

// Writes all of it, retrying after signals; a sink that is gone loses the line.
void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    length -= static_cast<size_t>(written);
  }
}

// "2026-12-15T13:52:03Z WARN " in front of each line of the file.
std::string FilePrefix(DiagLevel level) {
  char stamp[32];
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string prefix(stamp, n);
  prefix += ' ';
  prefix += LevelName(level);
  prefix += ' ';
  return prefix;
}

std::string SystemReason(const std::string& path, int error) { return path + ": " + strerror(error); }

// Under the sink's lock.
void ForgetHeld(Sink& sink) {
  sink.holding = false;
  std::string().swap(sink.held);
  sink.heldCut = false;
}

// Creates the missing folders of `path`'s parent, each 0700.
bool MakeParents(const std::string& path, std::string* error) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  return kexMakeFolderPathPeer(path.substr(0, slash), error);
}

}  // namespace

void SetDiagThreshold(DiagLevel level) { g_threshold.store(static_cast<int>(level), std::memory_order_relaxed); }

DiagLevel DiagThreshold() { return static_cast<DiagLevel>(g_threshold.load(std::memory_order_relaxed)); }

bool DiagEnabled(DiagLevel level) {
  return static_cast<int>(level) <= g_threshold.load(std::memory_order_relaxed);
}

bool OpenDiagFile(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error != nullptr) *error = "no log file name";
    return false;
  }
  if (!MakeParents(path, error)) return false;
  // O_NONBLOCK keeps a planted FIFO from hanging the open; it is refused below.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    if (error != nullptr) *error = SystemReason(path, errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int reason = errno;
    close(fd);
    if (error != nullptr) *error = SystemReason(path, reason);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    if (error != nullptr) *error = path + ": not a regular file";
    return false;
  }
  // A file left by an earlier run with a wider mode is narrowed.
  if ((info.st_mode & 0777) != 0600) fchmod(fd, 0600);
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  Sink& sink = TheSink();
  std::lock_guard<std::mutex> guard(sink.lock);
  if (sink.fd >= 0) close(sink.fd);
  sink.fd = fd;
  if (sink.holding) {
    WriteAll(fd, sink.held.data(), sink.held.size());
    if (sink.heldCut) {
      const std::string note = FilePrefix(DiagLevel::kWarning) + "lines before this log was chosen were cut at " +
                               std::to_string(kMaxHeld) + " bytes\n";
      WriteAll(fd, note.data(), note.size());
    }
    ForgetHeld(sink);
  }
  return true;
}

void CloseDiagFile() {
  Sink& sink = TheSink();
  std::lock_guard<std::mutex> guard(sink.lock);
  if (sink.fd >= 0) close(sink.fd);
  sink.fd = -1;
  ForgetHeld(sink);
}

void HoldDiagLines() {
  Sink& sink = TheSink();
  std::lock_guard<std::mutex> guard(sink.lock);
  if (sink.fd >= 0) close(sink.fd);
  sink.fd = -1;
  ForgetHeld(sink);
  sink.holding = true;
}

void DropHeldDiagLines() {
  Sink& sink = TheSink();
  std::lock_guard<std::mutex> guard(sink.lock);
  ForgetHeld(sink);
}

std::string DefaultDiagFilePath() {
  const std::string state = kexStateFolderPeer();
  return state.empty() ? std::string() : state + "/vela-survey.log";
}

void DiagV(DiagLevel level, const char* format, va_list args) {
  if (!DiagEnabled(level) || format == nullptr) return;
  char small[1024];
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return;
  std::vector<char> large;
  const char* text = small;
  size_t length = static_cast<size_t>(n);
  if (length >= sizeof small) {
    if (length > kMaxLine) length = kMaxLine;
    large.resize(length + 1);
    vsnprintf(large.data(), large.size(), format, args);
    text = large.data();
  }
  std::string line;
  line.reserve(length + 16);
  AppendClean(&line, text, length);
  const std::string prefix = FilePrefix(level);
  Sink& sink = TheSink();
  std::lock_guard<std::mutex> guard(sink.lock);
  if (sink.fd < 0 && sink.holding) {
    // Errors matter now, whatever the file's fate.
    if (level == DiagLevel::kError) WriteAll(STDERR_FILENO, line.data(), line.size());
    if (sink.held.size() + prefix.size() + line.size() <= kMaxHeld) {
      sink.held += prefix;
      sink.held += line;
    } else {
      sink.heldCut = true;
    }
    return;
  }
  if (sink.fd < 0) {
    WriteAll(STDERR_FILENO, line.data(), line.size());
    return;
  }
  // The file's lines carry time and level; standard error shows the text alone.
  const std::string stamped = prefix + line;
  WriteAll(sink.fd, stamped.data(), stamped.size());
}

void Diag(DiagLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  DiagV(level, format, args);
  va_end(args);
}

}  // namespace vela
