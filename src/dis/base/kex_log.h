// The library log: one file "libdis_%010u.log" (in the user's state folder or
// the chosen folder; written, held or not at all as the front-end chooses) and
// the debugger channel (standard error). A line is built by three calls on one
// thread: KexLog_BeginLine, KexLog_Printf (one or more), KexLog_EndLine, which
// writes the whole line under the log lock.
#pragma once

#include <cstdint>

enum : uint32_t {
  KEX_LOG_DEBUG = 1,
  KEX_LOG_INFO = 2,
  KEX_LOG_WARN = 4,
  KEX_LOG_ERROR = 8,
  KEX_LOG_FATAL = 16,
};

// "DEBUG", "INFO", "WARN", "ERROR", "FATAL", or "---" for any other value.
const char* KexLog_LevelName(uint32_t level);

// Names the log file after the millisecond clock. The file is created,
// close-on-exec and never through a symbolic link, when the first line is
// written: a run that logs nothing leaves no file. A file of the same name is
// emptied at once. False when the file could
// not be created (the folder is missing or not writable, the name is taken by a
// link, a folder or another non-file); nothing is created then.
bool KexLog_Open();
void KexLog_Close();
// Path of the log file while the log is open (whether or not a line has created
// it yet), or null while closed.
const char* KexLog_FileName();

// The folder of the log file; takes effect at the next KexLog_Open. The folder
// is not created. Null or empty: the user's state folder (kexStateFolderPeer),
// created private; when there is none or it cannot be used, no file is written.
void kexLogSetFolder(const char* folder);

// Whether the log file is written: ON (the default) writes it; HELD keeps the
// lines of the open log in memory (bounded) until the choice is made; OFF
// writes no file (held lines are dropped; a file already written is closed
// and stays). A front-end whose settings decide holds until it has read them.
// The debugger channel is not affected. Any other value is ignored.
enum : int { KEX_LOG_FILE_ON = 0, KEX_LOG_FILE_HELD = 1, KEX_LOG_FILE_OFF = 2 };
void KexLog_SetFileChoice(int choice);

// Whether each line is also written to the debugger channel (standard error);
// on by default. Tools with their own terminal output turn it off.
void KexLog_SetDebuggerChannel(bool enabled);

// Starts the thread's line with its header; must be paired with EndLine. A line
// begun while another is being built (an argument that logs) is its own line.
void KexLog_BeginLine(uint32_t level);
void KexLog_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KexLog_EndLine();

// One complete log line: header, "function:(line); ", the message, newline.
// The function name is the public name the caller gives, not derived.
#define KEX_LOG(level, function, ...) KEX_LOG_AT(level, function, __LINE__, __VA_ARGS__)

// The same line with an explicit source line, for shared helpers that log on
// behalf of a caller (the caller passes its own __LINE__).
#define KEX_LOG_AT(level, function, line, ...)          \
  do {                                                  \
    KexLog_BeginLine(level);                            \
    KexLog_Printf("%s:(%d); ", function, (int)(line));  \
    KexLog_Printf(__VA_ARGS__);                         \
    KexLog_Printf("\n");                                \
    KexLog_EndLine();                                   \
  } while (0)
