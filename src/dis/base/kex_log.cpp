// The log sink: one process-wide file, one lock spanning each line, and one
// 3072-byte message buffer used only under the lock.
#include "dis/base/kex_log.h"

#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <mutex>
#include <string>

#include "dis/base/kex_clock.h"

namespace {

struct LogSink {
  std::mutex lock;
  FILE* file = nullptr;
  std::string file_name;
  char message[3072];
};

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

std::atomic<bool> g_debuggerChannel{true};

void Emit(LogSink& sink, const char* text) {
  if (g_debuggerChannel.load(std::memory_order_relaxed)) fputs(text, stderr);
  if (sink.file != nullptr) fputs(text, sink.file);  // a failed write is ignored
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
  snprintf(name, sizeof name, "libdis_%010d.log", static_cast<int>(kexGetTickCountPeer()));
  FILE* file = fopen(name, "w+");
  if (file == nullptr) return false;
  std::lock_guard<std::mutex> guard(sink.lock);
  if (sink.file != nullptr) fclose(sink.file);
  sink.file = file;
  sink.file_name = name;
  return true;
}

void KexLog_Close() {
  LogSink& sink = Sink();
  std::lock_guard<std::mutex> guard(sink.lock);
  if (sink.file != nullptr) fclose(sink.file);
  sink.file = nullptr;
  sink.file_name.clear();
}

const char* KexLog_FileName() {
  LogSink& sink = Sink();
  return sink.file != nullptr ? sink.file_name.c_str() : nullptr;
}

void KexLog_BeginLine(uint32_t level) {
  char header[128];
  snprintf(header, sizeof header, "%010u %s ", kexGetTickCountPeer(), KexLog_LevelName(level));
  LogSink& sink = Sink();
  sink.lock.lock();
  Emit(sink, header);
}

void KexLog_Printf(const char* format, ...) {
  LogSink& sink = Sink();
  va_list args;
  va_start(args, format);
  vsnprintf(sink.message, sizeof sink.message, format, args);  // cut to fit
  va_end(args);
  Emit(sink, sink.message);
}

void KexLog_EndLine() { Sink().lock.unlock(); }
