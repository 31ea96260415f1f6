// The command runner: a close-on-exec pipe, the spawned child writing into
// it, and a 100 ms poll that drains the pipe and updates the view.
#include "diag/run_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "diag/diag_log.h"
#include "diag/process_spawn.h"

namespace vela {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr size_t kReadPiece = 256;
constexpr size_t kMaxOutput = 1 << 20;

// Reads everything the non-blocking pipe holds; false once it is closed.
bool DrainPipe(int fd, std::string& output) {
  char piece[kReadPiece];
  for (;;) {
    ssize_t got = read(fd, piece, sizeof piece);
    if (got > 0) {
      size_t room = output.size() < kMaxOutput ? kMaxOutput - output.size() : 0;
      output.append(piece, std::min(room, static_cast<size_t>(got)));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

}  // namespace

std::string ToCrLf(const std::string& text) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
    converted += text[i];
  }
  return converted;
}

std::string RunCommand(const std::vector<std::string>& argv, const std::string& prefix,
                       const OutputView& view, const std::atomic<bool>* cancel) {
  // A check cancelled before it began starts nothing (and shows nothing).
  if (Cancelled(cancel)) return "";
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Diag(DiagLevel::kError, "RunCommand: pipe failed: %s", strerror(errno));
    return "";
  }
  pid_t pid = SpawnCommand(argv, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return "";
  }
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

  std::string raw;
  size_t shown_size = 0;
  for (;;) {
    if (Cancelled(cancel)) {
      EndChild(pid);
      DrainPipe(fds[0], raw);
      break;
    }
    bool ended = ChildHasEnded(pid);
    DrainPipe(fds[0], raw);
    if (view && raw.size() != shown_size) {
      view(prefix + ToCrLf(raw));
      shown_size = raw.size();
    }
    if (ended) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  close(fds[0]);
  return ToCrLf(raw);
}

}  // namespace vela
