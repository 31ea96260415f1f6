// The program's one diagnostic channel: lines with a level, filtered by a
// process-wide threshold, written whole to standard error or to a log file
// (or held for a file that is still to be chosen).
#pragma once

#include <cstdarg>
#include <string>

namespace vela {

enum class DiagLevel { kError = 0, kWarning = 1, kInfo = 2, kVerbose = 3 };

// Lines above the threshold are dropped; the default is kWarning.
void SetDiagThreshold(DiagLevel level);
DiagLevel DiagThreshold();
// Whether a line of `level` would be written (to skip costly arguments).
bool DiagEnabled(DiagLevel level);

// Sends every line to a file instead of standard error (folders made 0700, file
// 0600, O_APPEND|O_CLOEXEC|O_NOFOLLOW). False with the system's reason in *error;
// the channel is left as it was then.
bool OpenDiagFile(const std::string& path, std::string* error);
// Back to standard error (closes the file, if any, and forgets held lines).
void CloseDiagFile();

// For a file that is not chosen yet (a setting decides it later): lines are
// held in memory, bounded, and error lines also reach standard error at once.
// OpenDiagFile then writes the held lines first; DropHeldDiagLines forgets
// them and leaves the channel on standard error. No file is touched here.
void HoldDiagLines();
void DropHeldDiagLines();

// $XDG_STATE_HOME/vela/vela-survey.log, else ~/.local/state/vela/vela-survey.log.
std::string DefaultDiagFilePath();

// Formats one message and writes it as one line (a newline is added when it
// has none). Formatting happens before the channel's lock is taken.
void Diag(DiagLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DiagV(DiagLevel level, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

}  // namespace vela
