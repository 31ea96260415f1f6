// Port check: name resolution (IPv4), a TCP connect bounded by the check's
// time-out, or up to three empty UDP datagrams answered by the destination.
#include "diag/port_check.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "diag/diag_log.h"

namespace vela {

namespace {

enum class CheckProtocol { kTcp, kUdp, kIcmp };

constexpr int kPollSliceMs = 100;  // how often a wait looks at the cancel flag
constexpr size_t kAnswerBytes = 8192;

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The configuration writes "TCP" or "UDP"; its element names ignore case, so
// the protocol text does too.
std::optional<CheckProtocol> ProtocolOf(const std::string& text) {
  std::string lower = Lower(text);
  if (lower == "tcp") return CheckProtocol::kTcp;
  if (lower == "udp") return CheckProtocol::kUdp;
  if (lower == "icmp") return CheckProtocol::kIcmp;
  return std::nullopt;
}

// First IPv4 address of HOST (a name or a dotted address) with PORT.
std::optional<sockaddr_in> Resolve(const std::string& host, int port) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    Diag(DiagLevel::kVerbose, "CheckPorts: cannot resolve [%s]: %s", host.c_str(), gai_strerror(rc));
    return std::nullopt;
  }
  sockaddr_in destination{};
  memcpy(&destination, found->ai_addr, std::min<size_t>(sizeof destination, found->ai_addrlen));
  freeaddrinfo(found);
  destination.sin_family = AF_INET;
  destination.sin_port = htons(static_cast<uint16_t>(port));
  return destination;
}

std::string DottedText(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

struct Socket {
  int fd = -1;
  explicit Socket(int type) : fd(socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd >= 0) close(fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
};

// Waits up to TIMEOUT_MS for EVENTS on FD, looking at CANCEL every slice.
// Answers the returned events, 0 on time-out or cancel.
short WaitFor(int fd, short events, int timeout_ms, const std::atomic<bool>* cancel) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (Cancelled(cancel)) return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return 0;
    pollfd item{fd, events, 0};
    int rc = poll(&item, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs)));
    if (rc > 0) return item.revents;
    if (rc < 0 && errno != EINTR) return 0;
  }
}

bool CheckTcp(const sockaddr_in& destination, const std::atomic<bool>* cancel) {
  Socket probe(SOCK_STREAM);
  if (probe.fd < 0) return false;
  if (connect(probe.fd, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) == 0) {
    return true;
  }
  if (errno != EINPROGRESS) return false;
  if ((WaitFor(probe.fd, POLLOUT, kPortCheckTimeoutMs, cancel) & (POLLOUT | POLLERR | POLLHUP)) == 0) {
    return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(probe.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  return error == 0;
}

// One attempt: an empty datagram, then answers are read until one comes from
// the destination's address or the time-out ends.
bool UdpAttempt(const Socket& probe, const sockaddr_in& destination, const std::atomic<bool>* cancel) {
  if (sendto(probe.fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&destination),
             sizeof destination) < 0) {
    Diag(DiagLevel::kVerbose, "CheckPorts: sendto failed: %s", strerror(errno));
  }
  const std::string expected = DottedText(destination.sin_addr);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPortCheckTimeoutMs);
  char answer[kAnswerBytes];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || (WaitFor(probe.fd, POLLIN, static_cast<int>(left), cancel) & POLLIN) == 0) {
      return false;
    }
    sockaddr_in sender{};
    socklen_t sender_length = sizeof sender;
    ssize_t got = recvfrom(probe.fd, answer, sizeof answer, 0,
                           reinterpret_cast<sockaddr*>(&sender), &sender_length);
    if (got < 0) continue;  // an error report or a vanished datagram
    if (sender.sin_family == AF_INET && DottedText(sender.sin_addr) == expected) return true;
    Diag(DiagLevel::kVerbose, "CheckPorts: answer from [%s] ignored, expecting [%s]",
             DottedText(sender.sin_addr).c_str(), expected.c_str());
  }
}

bool CheckUdp(const sockaddr_in& destination, const std::atomic<bool>* cancel) {
  Socket probe(SOCK_DGRAM);
  if (probe.fd < 0) return false;
  for (int attempt = 0; attempt < kPortCheckUdpAttempts && !Cancelled(cancel); ++attempt) {
    if (UdpAttempt(probe, destination, cancel)) return true;
  }
  return false;
}

void CheckEntry(PortCheckEntry& entry, const std::atomic<bool>* cancel) {
  std::optional<CheckProtocol> protocol = ProtocolOf(entry.protocol);
  if (!protocol) {
    Diag(DiagLevel::kWarning, "CheckPorts: unknown protocol [%s]", entry.protocol.c_str());
    return;
  }
  std::optional<sockaddr_in> destination = Resolve(entry.host, entry.port);
  if (!destination) return;
  bool reachable = false;
  if (entry.port < 1 || entry.port > 65535) {
    Diag(DiagLevel::kWarning, "CheckPorts: port %d out of range", entry.port);
    protocol = CheckProtocol::kIcmp;  // checks nothing: not reachable
  }
  switch (*protocol) {
    case CheckProtocol::kTcp: reachable = CheckTcp(*destination, cancel); break;
    case CheckProtocol::kUdp: reachable = CheckUdp(*destination, cancel); break;
    case CheckProtocol::kIcmp: reachable = false; break;
  }
  if (Cancelled(cancel)) return;  // an interrupted check proves nothing
  entry.reachable = reachable ? 1 : 0;
  entry.datagram = reachable && *protocol == CheckProtocol::kUdp ? 1 : 0;
  entry.serviceName = reachable ? PortServiceName(entry.port, entry.protocol) : "";
  Diag(DiagLevel::kVerbose, "CheckPorts: %s %s:%d %s", entry.protocol.c_str(), entry.host.c_str(), entry.port,
           reachable ? "reachable" : "not reachable");
}

}  // namespace

std::string PortServiceName(int port, const std::string& protocol) {
  if (port < 0 || port > 65535) return "unknown";
  std::string proto = Lower(protocol);
  servent entry{};
  servent* found = nullptr;
  char buffer[1024];
  if (getservbyport_r(htons(static_cast<uint16_t>(port)), proto.c_str(), &entry, buffer,
                      sizeof buffer, &found) != 0 || found == nullptr || found->s_name == nullptr) {
    return "unknown";
  }
  return found->s_name;
}

int CheckPorts(PortCheckList& list, const std::atomic<bool>* cancel) {
  bool any_reachable = false;
  for (PortCheckEntry& entry : list) {
    if (Cancelled(cancel)) break;
    CheckEntry(entry, cancel);
    any_reachable = any_reachable || entry.reachable == 1;
  }
  return any_reachable ? 0 : -1;
}

}  // namespace vela
