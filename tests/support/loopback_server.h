// The one TCP server of the tests: it listens on a loopback address, accepts
// on a thread of its own and hands each connection to the test's handler, one
// after the other. It throws when it cannot listen, so a test never runs
// against a server that is not there. Helpers for what handlers do with a
// connection (send it all, read an HTTP request, hold it open) are beside it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vela_test {

struct Listening;

class LoopbackServer {
 public:
  // Runs for every accepted connection on the server's thread; the server
  // closes FD when it returns.
  using Handler = std::function<void(int fd)>;

  // 127.0.0.1 on a port the kernel chooses.
  explicit LoopbackServer(Handler handler);
  // ADDRESS (dotted IPv4 on loopback) and PORT as given.
  LoopbackServer(Handler handler, const std::string& address, uint16_t port);
  // PORT on an address of 127.0.0.0/8 that no other socket holds that port
  // on, for code that only speaks to fixed ports (22, 23): tests running side
  // by side each get their own address.
  static std::unique_ptr<LoopbackServer> OnFreeAddress(Handler handler, uint16_t port);
  // Stops at once: the accept loop wakes, a running handler sees Stopping().
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  const std::string& Address() const { return address_; }
  uint16_t Port() const { return port_; }
  // "http://ADDRESS:PORT" followed by PATH.
  std::string Url(const std::string& path = "/") const;

  // Connections accepted so far, and those whose handler has returned.
  int Connections() const;
  int Finished() const;
  // Waits until COUNT connections have been accepted; false when the bound passed.
  bool WaitForConnections(int count, std::chrono::milliseconds bound = std::chrono::seconds(10));
  // Waits until every accepted connection's handler has returned.
  bool WaitIdle(std::chrono::milliseconds bound = std::chrono::seconds(10));

  bool Stopping() const;
  // The eventfd that becomes readable when the server stops.
  int StopFd() const { return stop_fd_; }

 private:
  LoopbackServer(Handler handler, Listening listening, std::string address);
  void Run();

  Handler handler_;
  int listen_fd_ = -1;
  int stop_fd_ = -1;  // an eventfd: readable once the server stops
  std::string address_;
  uint16_t port_ = 0;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  int accepted_ = 0;
  int finished_ = 0;
  std::thread thread_;  // last: started once everything else is in place
};

// For handlers (on a server's thread these also end when the server stops):
// waits until FD has something to read or its peer closed (true), or the time
// is up (false; TIMEOUT_MS < 0: no limit).
bool WaitReadable(int fd, int timeout_ms);
// Keeps the connection open without a word until its peer closes it or the
// time is up; what the peer still sends is dropped.
void HoldOpen(int fd, int timeout_ms);
// True on a server's thread once that server is stopping.
bool ServerStopping();

// Writes all of TEXT; false when the peer went away first.
bool SendAll(int fd, const std::string& text);

// An HTTP request as read by a test server: the head up to its blank line and
// as much body as Content-Length announces, within SIZE_LIMIT bytes and
// TIMEOUT_MS of silence. What was read when the peer stopped is returned too.
std::string ReadHttpRequest(int fd, int timeout_ms = 5000, size_t size_limit = 1 << 20);
// The path of a request's first line ("" when there is none).
std::string RequestPath(const std::string& request);

// A complete HTTP/1.1 answer with Content-Length that closes the connection.
std::string HttpAnswer(int status, const std::string& reason, const std::string& body,
                       const std::string& extra_headers = std::string());

}  // namespace vela_test
