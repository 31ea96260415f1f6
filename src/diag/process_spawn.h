// Starting a system command without a shell: an argument vector, standard
// input from /dev/null, standard output and error to one given descriptor
// (or /dev/null), in a process group of its own so that it can be ended whole.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vela {

// Starts ARGV (argv[0] is looked up on PATH when it has no "/"). OUTPUT_FD
// receives both standard output and standard error; -1 discards them.
// Answers the child's process id, or -1 when it could not be started (the
// reason is written to the debugger output).
pid_t SpawnCommand(const std::vector<std::string>& argv, int output_fd);

// Non-blocking check: true when the child has ended (it is then reaped).
bool ChildHasEnded(pid_t pid);

// Ends the child's process group (SIGTERM, then SIGKILL after a short grace
// time) and reaps the child.
void EndChild(pid_t pid);

}  // namespace vela
