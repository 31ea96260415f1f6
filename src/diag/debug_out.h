// The debugger output channel of the diagnosis layer: one line per message on
// standard error, written whole so that lines of different threads never mix.
#pragma once

// Formats one message and writes it as one line (a newline is added).
void DebugOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
