// A loopback TCP server for the manager tests: each accepted connection is
// handed to the test's handler on the server's own thread, with the request
// line already read when asked for.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "support/test_net.h"

namespace mgrtest {

inline void SendAll(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

// The path of an HTTP request read from fd up to its blank line ("" when the
// client went away first).
inline std::string ReadRequestPath(int fd) {
  std::string got;
  char buf[1024];
  while (got.find("\r\n\r\n") == std::string::npos && got.size() < 65536) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return "";
    got.append(buf, static_cast<size_t>(n));
  }
  const size_t sp = got.find(' ');
  const size_t sp2 = got.find(' ', sp + 1);
  if (sp == std::string::npos || sp2 == std::string::npos) return "";
  return got.substr(sp + 1, sp2 - sp - 1);
}

class LoopbackServer {
 public:
  // handler(fd) runs for every connection; the server closes fd afterwards.
  explicit LoopbackServer(std::function<void(int fd)> handler) : handler_(std::move(handler)) {
    fd_ = ListenOnLoopback(&port_, 16);
    Serve();
  }
  // Listens on addr:port (IPv4); Ok() is false when that cannot be bound (a
  // port below 1024 without root).
  LoopbackServer(std::function<void(int fd)> handler, const TNetAddr& addr, uint16_t port)
      : handler_(std::move(handler)), port_(port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    memcpy(&sa.sin_addr, addr.address, 4);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd_ >= 0 && (bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd_, 16) != 0)) {
      close(fd_);
      fd_ = -1;
    }
    Serve();
  }
  bool Ok() const { return fd_ >= 0; }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  uint16_t Port() const { return port_; }
  int Connections() const { return connections_; }
  bool Stopping() const { return stop_; }

 private:
  void Serve() {
    if (fd_ < 0) {
      thread_ = std::thread([] {});
      return;
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0) continue;
        int client = accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++connections_;
        handler_(client);
        close(client);
      }
    });
  }
  std::function<void(int)> handler_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace mgrtest
