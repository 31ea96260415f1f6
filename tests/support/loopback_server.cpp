// The tests' loopback TCP server: listening socket, accept thread, stop
// through an eventfd, and the small connection helpers of handlers.
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace vela_test {

// A listening socket and the port it got.
struct Listening {
  int fd;
  uint16_t port;
};

namespace {

// The server whose handler runs on this thread, for the handlers' helpers.
thread_local const LoopbackServer* t_server = nullptr;

// A listening socket on ADDRESS:PORT (port 0: the kernel's choice); throws
// with the reason when it cannot listen.
Listening Listen(const std::string& address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
    throw std::runtime_error("LoopbackServer: not an IPv4 address: " + address);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("LoopbackServer: socket: ") + strerror(errno));
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // ports in TIME_WAIT from earlier runs
  socklen_t len = sizeof sa;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    const int error = errno;
    close(fd);
    throw std::system_error(error, std::generic_category(),
                            "LoopbackServer: cannot listen on " + address + ":" + std::to_string(port));
  }
  return {fd, ntohs(sa.sin_port)};
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), "127.0.0.1", 0) {}

LoopbackServer::LoopbackServer(Handler handler, const std::string& address, uint16_t port)
    : LoopbackServer(std::move(handler), Listen(address, port), address) {}

LoopbackServer::LoopbackServer(Handler handler, Listening listening, std::string address)
    : handler_(std::move(handler)), listen_fd_(listening.fd), address_(std::move(address)), port_(listening.port) {
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd_ < 0) {
    close(listen_fd_);
    throw std::runtime_error(std::string("LoopbackServer: eventfd: ") + strerror(errno));
  }
  thread_ = std::thread([this] { Run(); });
}

std::unique_ptr<LoopbackServer> LoopbackServer::OnFreeAddress(Handler handler, uint16_t port) {
  // 127.78.0.0/16 is left to these servers; the process id spreads the start
  // so that tests running side by side rarely try the same address.
  const unsigned first = static_cast<unsigned>(getpid());
  for (unsigned i = 0; i < 1024; ++i) {
    const unsigned n = (first + i) % (254 * 254);
    const std::string address = "127.78." + std::to_string(1 + n / 254) + "." + std::to_string(1 + n % 254);
    try {
      const Listening listening = Listen(address, port);
      return std::unique_ptr<LoopbackServer>(new LoopbackServer(std::move(handler), listening, address));
    } catch (const std::system_error& e) {
      if (e.code().value() != EADDRINUSE) throw;
    }
  }
  throw std::runtime_error("LoopbackServer: port " + std::to_string(port) + " is taken on every address tried");
}

LoopbackServer::~LoopbackServer() {
  const uint64_t one = 1;
  if (write(stop_fd_, &one, sizeof one) != sizeof one) {
    // An eventfd write fails only on overflow; the loop is being stopped anyway.
  }
  thread_.join();
  close(listen_fd_);
  close(stop_fd_);
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://" + address_ + ":" + std::to_string(port_) + path;
}

int LoopbackServer::Connections() const {
  std::lock_guard<std::mutex> guard(lock_);
  return accepted_;
}

int LoopbackServer::Finished() const {
  std::lock_guard<std::mutex> guard(lock_);
  return finished_;
}

bool LoopbackServer::WaitForConnections(int count, std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, bound, [&] { return accepted_ >= count; });
}

bool LoopbackServer::WaitIdle(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, bound, [&] { return finished_ == accepted_; });
}

bool LoopbackServer::Stopping() const {
  pollfd item{stop_fd_, POLLIN, 0};
  return poll(&item, 1, 0) > 0;
}

bool WaitReadable(int fd, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait_ms = static_cast<int>(left.count());
    }
    pollfd items[2] = {{fd, POLLIN, 0}, {t_server != nullptr ? t_server->StopFd() : -1, POLLIN, 0}};
    const int rc = poll(items, 2, wait_ms);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0 || items[1].revents != 0) return false;
    return true;
  }
}

bool ServerStopping() { return t_server != nullptr && t_server->Stopping(); }

void HoldOpen(int fd, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitReadable(fd, static_cast<int>(left.count()))) return;
    char byte;
    const ssize_t got = recv(fd, &byte, 1, 0);  // whatever the client still says is dropped
    if (got == 0 || (got < 0 && errno != EINTR)) return;
  }
}

void LoopbackServer::Run() {
  t_server = this;
  for (;;) {
    pollfd items[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const int rc = poll(items, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0 || items[1].revents != 0) return;
    const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;  // the client gave up before we took it
    // Handlers write a reply in pieces (line by line); each goes out at once
    // instead of waiting for the client's delayed acknowledgement.
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
      std::lock_guard<std::mutex> guard(lock_);
      ++accepted_;
    }
    changed_.notify_all();
    handler_(client);
    close(client);
    {
      std::lock_guard<std::mutex> guard(lock_);
      ++finished_;
    }
    changed_.notify_all();
  }
}

bool SendAll(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string ReadHttpRequest(int fd, int timeout_ms, size_t size_limit) {
  std::string data;
  size_t need = std::string::npos;  // known once the head is complete
  char piece[4096];
  while (data.size() < size_limit) {
    const size_t end = data.find("\r\n\r\n");
    if (end != std::string::npos && need == std::string::npos) {
      need = end + 4;
      // Header names in any case, as HTTP has them.
      std::string head = data.substr(0, end + 2);
      for (char& c : head) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      const size_t at = head.find("\r\ncontent-length:");
      if (at != std::string::npos) need += strtoul(head.c_str() + at + 17, nullptr, 10);
    }
    if (need != std::string::npos && data.size() >= need) break;
    pollfd item{fd, POLLIN, 0};
    if (poll(&item, 1, timeout_ms) <= 0) break;
    const ssize_t n = recv(fd, piece, sizeof piece, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(piece, static_cast<size_t>(n));
  }
  return data;
}

std::string RequestPath(const std::string& request) {
  const size_t line_end = request.find("\r\n");
  const std::string line = request.substr(0, line_end);
  const size_t first = line.find(' ');
  if (first == std::string::npos) return "";
  const size_t second = line.find(' ', first + 1);
  if (second == std::string::npos) return "";
  return line.substr(first + 1, second - first - 1);
}

std::string HttpAnswer(int status, const std::string& reason, const std::string& body,
                       const std::string& extra_headers) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

}  // namespace vela_test
