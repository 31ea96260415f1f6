// Running a system command and capturing what it prints, with a live view of
// the output while it runs (used by the route check).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace vela {

// Receives the prefix followed by the output so far, each time the output
// has grown. Called on the thread that runs the command; a view that shows
// it in a window posts it to the window's thread.
using OutputView = std::function<void(const std::string& text)>;

// Console output ends lines with "\r\n", as the reports do: every "\n" not
// already preceded by "\r" gains one.
std::string ToCrLf(const std::string& text);

// Runs ARGV (no shell) with standard output and error captured, polling
// every 100 ms: each poll reads what the pipe holds and, when the output
// changed, shows PREFIX + output in VIEW (may be empty). Returns the output
// (line ends as ToCrLf) once the command has ended. A command that cannot be
// started gives an empty output. When CANCEL (may be null) becomes true the
// command is ended and the output so far is returned; set before the start,
// nothing is started and the output is empty. Output beyond 1 MiB is
// read and dropped so that a runaway command cannot fill the memory.
std::string RunCommand(const std::vector<std::string>& argv, const std::string& prefix,
                       const OutputView& view, const std::atomic<bool>* cancel = nullptr);

}  // namespace vela
