// The capture helper's parent side: its start (posix_spawn on the launcher
// thread, in a process group of its own, then a HELLO within a time limit), the message exchange over the SOCK_SEQPACKET pair, its standard error
// copied into the log line by line, and its end.
#include "dis/base/peer_netcap.h"

#include <fcntl.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/base/launcher_thread.h"

namespace {

constexpr int kHelperSocketFd = 3;  // where the helper expects its end of the pair
constexpr int kSkippedMessagesPerCall = 64;
std::atomic<int> g_started{0};

int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Moves a descriptor above the ones the helper's file actions write (0..3), so
// that setting up one of them never overwrites another.
bool RaiseFd(int* fd) {
  if (*fd > kHelperSocketFd) return true;
  const int raised = fcntl(*fd, F_DUPFD_CLOEXEC, kHelperSocketFd + 1);
  if (raised < 0) return false;
  close(*fd);
  *fd = raised;
  return true;
}

// Copies the complete lines the helper has written to its standard error into
// the log; keeps the last one in *last when asked.
void DrainErrors(TKexNetcap* helper, std::string* last) {
  if (helper->errors < 0) return;
  char chunk[512];
  for (;;) {
    const ssize_t n = read(helper->errors, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = chunk[i];
      if (c != '\n') {
        if (helper->partialLine.size() < KEX_NETCAP_ERROR_LINE) helper->partialLine.push_back(c);
        continue;
      }
      KEX_LOG(KEX_LOG_INFO, "vela-netcap", "%s", helper->partialLine.c_str());
      if (last != nullptr) *last = helper->partialLine;
      helper->partialLine.clear();
    }
  }
}

// Reaps the helper, killing it when it has not ended in time; its exit status
// (as waitpid gives it), or -1 when it could not be had.
int Reap(pid_t pid) {
  int status = 0;
  const int64_t deadline = NowMs() + KEX_NETCAP_STOP_MS;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (NowMs() >= deadline) break;
    const struct timespec step = {0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

std::string DescribeStatus(int status) {
  char text[64];
  if (status < 0) {
    std::snprintf(text, sizeof text, "status unknown");
  } else if (WIFEXITED(status)) {
    std::snprintf(text, sizeof text, "exit %d", WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    std::snprintf(text, sizeof text, "signal %d", WTERMSIG(status));
  } else {
    std::snprintf(text, sizeof text, "status %d", status);
  }
  return text;
}

// Ends the helper and fills errbuf with why it could not be used.
bool FailStart(TKexNetcap* helper, const char* device, const char* why, char* errbuf) {
  std::string last;
  if (helper->socket >= 0) close(helper->socket);
  helper->socket = -1;
  int status = -1;
  if (helper->pid > 0) status = Reap(helper->pid);
  DrainErrors(helper, &last);
  if (helper->errors >= 0) close(helper->errors);
  helper->errors = -1;
  helper->pid = -1;
  std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "vela-netcap on %s: %s (%s)%s%s", device, why,
                DescribeStatus(status).c_str(), last.empty() ? "" : ": ", last.c_str());
  return false;
}

// Spawns the helper with its end of the pair as descriptor 3, its standard
// error into our pipe, nothing else of ours open, an empty environment and a
// process group of its own.
int Spawn(const std::string& path, const char* device, int helperEnd, int errorsEnd, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return ENOMEM;
  }
  int rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  if (rc == 0) rc = posix_spawnattr_setpgroup(&attributes, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, errorsEnd, STDERR_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, helperEnd, kHelperSocketFd);
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, kHelperSocketFd + 1);
  char fdText[] = "3";
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--interface"),
                  const_cast<char*>(device), const_cast<char*>("--fd"), fdText, nullptr};
  char* envp[] = {nullptr};
  if (rc == 0) {
    kexRunOnLauncherThreadPeer([&] { rc = posix_spawn(pid, path.c_str(), &actions, &attributes, argv, envp); });
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Waits for the helper's first message, which must be its HELLO.
bool AwaitHello(TKexNetcap* helper, const char* device, char* errbuf) {
  const int64_t deadline = NowMs() + KEX_NETCAP_START_MS;
  for (;;) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) return FailStart(helper, device, "no HELLO in time", errbuf);
    struct pollfd pfd = {helper->socket, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return FailStart(helper, device, std::strerror(errno), errbuf);
    if (ready == 0) continue;
    uint8_t buf[vela::NETCAP_MAX_MESSAGE];
    const ssize_t n = recv(helper->socket, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return FailStart(helper, device, "ended before it was ready", errbuf);
    vela::NetcapMessage hello;
    if (!vela::NetcapDecode(buf, static_cast<size_t>(n), &hello) || hello.type != vela::NETCAP_MSG_HELLO) {
      return FailStart(helper, device, "did not start with HELLO", errbuf);
    }
    helper->linkType = hello.linkType;
    std::memcpy(helper->mac, hello.mac, sizeof helper->mac);
    ++g_started;
    return true;
  }
}

}  // namespace

bool kexNetcapStartPeer(const char* device, TKexNetcap* helper, char* errbuf) {
  if (errbuf == nullptr) return false;
  errbuf[0] = '\0';
  if (device == nullptr || helper == nullptr || helper->pid > 0) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "invalid argument");
    return false;
  }
  std::string path;
  if (!kexNetcapPathPeer(&path)) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "the capture helper vela-netcap is not installed");
    return false;
  }
  std::string untrusted;
  if (!kexNetcapTrustedPathPeer(path, &untrusted)) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "%s", untrusted.c_str());
    return false;
  }
  int pair[2] = {-1, -1};
  int errors[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0 ||
      pipe2(errors, O_CLOEXEC) != 0 || !RaiseFd(&pair[1]) || !RaiseFd(&errors[1])) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "cannot connect to vela-netcap: %s", std::strerror(errno));
    for (int fd : {pair[0], pair[1], errors[0], errors[1]}) {
      if (fd >= 0) close(fd);
    }
    return false;
  }
  helper->socket = pair[0];
  helper->errors = errors[0];
  const int rc = Spawn(path, device, pair[1], errors[1], &helper->pid);
  close(pair[1]);
  close(errors[1]);
  fcntl(helper->errors, F_SETFL, fcntl(helper->errors, F_GETFL) | O_NONBLOCK);
  if (rc != 0) {
    helper->pid = -1;
    char why[256];
    std::snprintf(why, sizeof why, "cannot run %s: %s", path.c_str(), std::strerror(rc));
    return FailStart(helper, device, why, errbuf);
  }
  return AwaitHello(helper, device, errbuf);
}

int kexNetcapReceivePeer(TKexNetcap* helper, uint8_t* buf, size_t size, vela::NetcapMessage* message,
                         char* errbuf) {
  if (helper == nullptr || helper->socket < 0 || buf == nullptr || message == nullptr || errbuf == nullptr) {
    return -1;
  }
  DrainErrors(helper, nullptr);
  for (int skipped = 0; skipped < kSkippedMessagesPerCall; ++skipped) {
    const ssize_t n = recv(helper->socket, buf, size, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n < 0) {
      std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "recv from vela-netcap: %s", std::strerror(errno));
      return -1;
    }
    if (n == 0) return KEX_E_EOF;
    if (static_cast<size_t>(n) <= size && vela::NetcapDecode(buf, static_cast<size_t>(n), message)) return 1;
    KEX_LOG(KEX_LOG_WARN, "kexNetcapReceivePeer", "message from vela-netcap dropped; length=[%zd]", n);
  }
  return 0;
}

int kexNetcapSendPeer(TKexNetcap* helper, const uint8_t* frame, int length, char* errbuf) {
  if (errbuf == nullptr) return -1;
  uint8_t message[vela::NETCAP_MAX_MESSAGE];
  const size_t n = helper == nullptr || frame == nullptr || length <= 0
                       ? 0
                       : vela::NetcapEncodeSend(message, sizeof message, frame, static_cast<size_t>(length));
  if (n == 0 || helper->socket < 0) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "frame not sendable through vela-netcap");
    return -1;
  }
  for (;;) {
    if (send(helper->socket, message, n, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(n)) return 0;
    if (errno == EINTR) continue;
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "send to vela-netcap: %s",
                  errno == EAGAIN ? "the helper is not keeping up" : std::strerror(errno));
    return -1;
  }
}

int kexNetcapStartCountPeer() { return g_started.load(); }

void kexNetcapStopPeer(TKexNetcap* helper) {
  if (helper == nullptr) return;
  if (helper->socket >= 0) close(helper->socket);
  helper->socket = -1;
  if (helper->pid > 0) {
    const int status = Reap(helper->pid);
    if (status != 0) {
      KEX_LOG(KEX_LOG_WARN, "kexNetcapStopPeer", "vela-netcap ended with %s", DescribeStatus(status).c_str());
    }
  }
  helper->pid = -1;
  DrainErrors(helper, nullptr);
  if (!helper->partialLine.empty()) {
    KEX_LOG(KEX_LOG_INFO, "vela-netcap", "%s", helper->partialLine.c_str());
    helper->partialLine.clear();
  }
  if (helper->errors >= 0) close(helper->errors);
  helper->errors = -1;
}
