// The log sink: one process-wide file and one lock. Each thread builds its line
// in its own buffer without the lock; the finished line is written under the
// lock in one piece, so an argument that itself logs cannot deadlock and
// lines of several threads never interleave. The file is created by the first
// line written after KexLog_Open.
#include "dis/base/kex_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "dis/base/kex_clock.h"
#include "dis/base/state_folder.h"
#include "dis/base/text_escape.h"

namespace {

struct LogSink {
  std::mutex lock;
  FILE* file = nullptr;
  std::string file_name;  // set while open; the file exists once a line was written
  bool pending = false;   // open, and the file not yet created
  std::string folder;     // empty: the user's state folder
  int choice = KEX_LOG_FILE_ON;
  std::string held;       // lines of an open log while the choice is KEX_LOG_FILE_HELD
  bool heldCut = false;   // lines were dropped once held reached its bound
};

// Held lines come before the settings decide (start-up, the download): a few
// kilobytes; the bound only keeps a run that never decides from growing.
constexpr size_t kHeldLimit = 1 << 20;

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

std::atomic<bool> g_debuggerChannel{true};

// A piece is cut to the message buffer's size, a line to the line buffer's.
constexpr size_t kPieceSize = 3072;
constexpr size_t kLineSize = 2 * kPieceSize + 128;
// Lines begun while another is being built on the same thread (a logging
// function called for an argument) nest; deeper ones are written piece by piece.
constexpr int kNestedLines = 4;

struct LineBuffer {
  char text[kLineSize];
  size_t used;
};

struct ThreadLines {
  LineBuffer lines[kNestedLines];
  int depth = 0;  // lines begun and not yet ended
};

thread_local ThreadLines t_lines;

// Created or emptied as "w+" would, but never through a planted link, never
// inherited by the commands the survey runs, and readable by its owner only
// (it holds what the household's devices said). Null when it cannot be.
FILE* CreateLogFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) == 0 && (info.st_mode & 0777) != 0600) fchmod(fd, 0600);
  FILE* file = fdopen(fd, "w+");
  if (file == nullptr) close(fd);
  return file;
}

// The file's part of writing a line: held, dropped or written as chosen.
void EmitToFile(LogSink& sink, const char* text, size_t length) {
  if (sink.choice == KEX_LOG_FILE_OFF) return;
  if (sink.choice == KEX_LOG_FILE_HELD) {
    if (sink.file_name.empty()) return;  // closed: no file to hold them for
    if (sink.held.size() + length <= kHeldLimit) {
      sink.held.append(text, length);
    } else {
      sink.heldCut = true;
    }
    return;
  }
  if (sink.pending) {
    // One try: a file that cannot be created now is not retried for every line.
    sink.pending = false;
    sink.file = CreateLogFile(sink.file_name);
  }
  if (sink.file != nullptr) fwrite(text, 1, length, sink.file);  // a failed write is ignored
}

void Emit(LogSink& sink, const char* text, size_t length) {
  if (g_debuggerChannel.load(std::memory_order_relaxed)) fwrite(text, 1, length, stderr);
  EmitToFile(sink, text, length);
}

void EmitLocked(const char* text, size_t length) {
  LogSink& sink = Sink();
  std::lock_guard<std::mutex> guard(sink.lock);
  Emit(sink, text, length);
}

// The line being built on this thread, or null beyond the nesting depth.
LineBuffer* CurrentLine() {
  const int depth = t_lines.depth;
  return depth >= 1 && depth <= kNestedLines ? &t_lines.lines[depth - 1] : nullptr;
}

void Append(LineBuffer* line, const char* text, size_t length) {
  const size_t room = kLineSize - line->used;
  if (length > room) length = room;
  memcpy(line->text + line->used, text, length);
  line->used += length;
}

}  // namespace

const char* KexLog_LevelName(uint32_t level) {
  switch (level) {
    case KEX_LOG_DEBUG: return "DEBUG";
    case KEX_LOG_INFO: return "INFO";
    case KEX_LOG_WARN: return "WARN";
    case KEX_LOG_ERROR: return "ERROR";
    case KEX_LOG_FATAL: return "FATAL";
    default: return "---";
  }
}

void KexLog_SetDebuggerChannel(bool enabled) { g_debuggerChannel.store(enabled, std::memory_order_relaxed); }

bool KexLog_Open() {
  LogSink& sink = Sink();
  char name[32];
  // The clock is unsigned: after 24.8 days of uptime it passes INT32_MAX.
  snprintf(name, sizeof name, "libdis_%010u.log", static_cast<unsigned>(kexGetTickCountPeer()));
  std::lock_guard<std::mutex> guard(sink.lock);
  std::string folder = sink.folder;
  const bool chosen = !folder.empty();
  if (!chosen) {
    // Without a chosen folder the log goes to the user's state folder, never
    // the working folder; where there is none, the run goes on without a file.
    folder = kexStateFolderPeer();
    struct stat state;
    if (folder.empty() || !kexMakeFolderPathPeer(folder, nullptr) || stat(folder.c_str(), &state) != 0 ||
        !S_ISDIR(state.st_mode) || access(folder.c_str(), W_OK | X_OK) != 0) {
      if (sink.file != nullptr) fclose(sink.file);
      sink.file = nullptr;
      sink.file_name.clear();
      sink.pending = false;
      return true;
    }
  }
  const std::string path = folder + "/" + name;
  // What would keep the first line from creating the file is found now, so
  // that start-up still fails on it.
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (access(folder.c_str(), W_OK | X_OK) != 0) return false;
  FILE* file = nullptr;
  // Held or off, nothing is created or emptied until a line is to be written.
  if (lstat(path.c_str(), &info) == 0 && sink.choice == KEX_LOG_FILE_ON) {
    if (!S_ISREG(info.st_mode)) return false;
    // A file of the same name (the same millisecond) is emptied at once, so
    // that no line of an earlier run is taken for one of this run.
    file = CreateLogFile(path);
    if (file == nullptr) return false;
  }
  if (sink.file != nullptr) fclose(sink.file);
  sink.file = file;
  sink.file_name = path;
  sink.pending = file == nullptr;
  return true;
}

void KexLog_Close() {
  LogSink& sink = Sink();
  std::lock_guard<std::mutex> guard(sink.lock);
  if (sink.file != nullptr) fclose(sink.file);
  sink.file = nullptr;
  sink.file_name.clear();
  sink.pending = false;
  sink.held.clear();
  sink.heldCut = false;
}

void KexLog_SetFileChoice(int choice) {
  if (choice != KEX_LOG_FILE_ON && choice != KEX_LOG_FILE_HELD && choice != KEX_LOG_FILE_OFF) return;
  LogSink& sink = Sink();
  std::lock_guard<std::mutex> guard(sink.lock);
  sink.choice = choice;
  if (choice == KEX_LOG_FILE_HELD) return;
  std::string held;
  held.swap(sink.held);
  const bool cut = sink.heldCut;
  sink.heldCut = false;
  if (choice == KEX_LOG_FILE_OFF) {
    // A file written before stays; nothing more goes into it.
    if (sink.file != nullptr) fclose(sink.file);
    sink.file = nullptr;
    sink.pending = false;
    return;
  }
  // While held the file stayed pending: the first line written creates it.
  if (held.empty()) return;
  EmitToFile(sink, held.data(), held.size());
  if (cut) {
    char line[128];
    const int n = snprintf(line, sizeof line, "%010u WARN KexLog_SetFileChoice:(%d); lines held before the log was "
                           "chosen were cut at %zu bytes\n", static_cast<unsigned>(kexGetTickCountPeer()), __LINE__,
                           kHeldLimit);
    if (n > 0) EmitToFile(sink, line, std::min(static_cast<size_t>(n), sizeof line - 1));
  }
}

const char* KexLog_FileName() {
  LogSink& sink = Sink();
  return sink.file_name.empty() ? nullptr : sink.file_name.c_str();
}

void kexLogSetFolder(const char* folder) {
  LogSink& sink = Sink();
  std::lock_guard<std::mutex> guard(sink.lock);
  sink.folder = folder != nullptr ? folder : "";
  while (sink.folder.size() > 1 && sink.folder.back() == '/') sink.folder.pop_back();
}

void KexLog_BeginLine(uint32_t level) {
  char header[128];
  int n = snprintf(header, sizeof header, "%010u %s ", static_cast<unsigned>(kexGetTickCountPeer()),
                   KexLog_LevelName(level));
  size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof header - 1);
  ++t_lines.depth;
  LineBuffer* line = CurrentLine();
  if (line == nullptr) {
    EmitLocked(header, length);
    return;
  }
  line->used = 0;
  Append(line, header, length);
}

void KexLog_Printf(const char* format, ...) {
  char piece[kPieceSize];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(piece, sizeof piece, format, args);  // cut to fit
  va_end(args);
  if (n < 0) return;
  size_t length = std::min(static_cast<size_t>(n), sizeof piece - 1);
  LineBuffer* line = CurrentLine();
  if (line == nullptr) {
    EmitLocked(piece, length);
    return;
  }
  Append(line, piece, length);
}

void KexLog_EndLine() {
  LineBuffer* line = CurrentLine();
  if (t_lines.depth > 0) --t_lines.depth;
  if (line == nullptr || line->used == 0) return;
  // A line cut to the buffer still ends with its newline.
  if (line->text[line->used - 1] != '\n') {
    if (line->used == kLineSize) --line->used;
    line->text[line->used++] = '\n';
  }
  // Device texts inside a line (names, banners) may carry controls, C1 codes or
  // bidi marks: escaped, so that a line stays one line and a terminal showing
  // the log is not driven by a device.
  const size_t body = line->used - 1;
  bool clean = true;
  for (size_t i = 0; i < body && clean; ++i) {
    const unsigned char c = static_cast<unsigned char>(line->text[i]);
    clean = (c >= 0x20 || c == '\t') && c < 0x7f;
  }
  if (clean) {
    EmitLocked(line->text, line->used);
    return;
  }
  std::string escaped;
  escaped.reserve(line->used + 64);
  kexAppendEscapedText(&escaped, line->text, body, true);
  escaped.push_back('\n');
  EmitLocked(escaped.data(), escaped.size());
}
