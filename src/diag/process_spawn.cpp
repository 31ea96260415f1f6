// posix_spawnp with file actions for the redirections; the command never
// passes through a shell, so no argument can change what is run.
#include "diag/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "diag/diag_log.h"

extern char** environ;

namespace vela {

pid_t SpawnCommand(const std::vector<std::string>& argv, int output_fd) {
  if (argv.empty() || argv[0].empty()) {
    Diag(DiagLevel::kError, "SpawnCommand: empty command");
    return -1;
  }
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0 && output_fd >= 0) {
    rc = posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, output_fd, STDERR_FILENO);
  } else if (rc == 0) {
    rc = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // A group of its own, and the default signal dispositions restored.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigset_t none;
  sigemptyset(&none);
  if (rc == 0) rc = posix_spawnattr_setpgroup(&attributes, 0);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes, &none);
  if (rc == 0) {
    rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                   POSIX_SPAWN_SETSIGMASK);
  }
  pid_t pid = -1;
  if (rc == 0) rc = posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Diag(DiagLevel::kWarning, "SpawnCommand: cannot start %s: %s", argv[0].c_str(), strerror(rc));
    return -1;
  }
  return pid;
}

bool ChildHasEnded(pid_t pid) {
  if (pid <= 0) return true;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0) return false;
    if (done < 0 && errno == EINTR) continue;
    // ECHILD while SIGCHLD is ignored: the kernel reaps by itself, so the
    // process id tells whether the child still runs.
    if (done < 0 && errno == ECHILD) return kill(pid, 0) != 0;
    return true;  // ended
  }
}

void EndChild(pid_t pid) {
  if (pid <= 0) return;
  if (ChildHasEnded(pid)) return;
  kill(-pid, SIGTERM);
  for (int i = 0; i < 20; ++i) {  // up to one second to end by itself
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ChildHasEnded(pid)) return;
  }
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace vela
