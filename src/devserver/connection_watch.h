// ConnectionWatch: the device server's open connections, their limits and their
// deadlines. A connection is admitted through a ConnectionGate when it opens
// (one beyond a limit is shut at once); each request on it must finish its
// headers, and then itself, within an absolute time from its start, however
// slowly the client keeps sending. A watcher thread shuts the socket of one
// past its deadline; the HTTP library then sees the end and closes it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "devserver/connection_gate.h"

namespace vela {

struct ConnectionLimits {
  size_t maxConnections = 512;  // open at once, all listeners together
  size_t maxPerAddress = 16;    // open at once from one client address
  unsigned headerSeconds = 10;  // from a request's start to the end of its headers
  unsigned requestSeconds = 60; // from a request's start to its answer sent
};

class ConnectionWatch {
 public:
  using Clock = std::chrono::steady_clock;
  using LogFn = std::function<void(const std::string&)>;

  ConnectionWatch(const ConnectionLimits& limits, LogFn log);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // A connection KEY on socket FD from ADDRESS has opened; false (and the
  // socket shut, the refusal logged) when a limit turns it away.
  bool Opened(const void* key, int fd, const std::string& address);
  // Its request's headers are complete.
  void HeadersDone(const void* key);
  // Its request is finished; a kept-alive connection starts waiting for the next.
  void RequestDone(const void* key);
  // It is closed (before its socket is): forgotten, its place freed.
  void Closed(const void* key);

  size_t open() const { return gate_.open(); }

 private:
  struct Entry {
    int fd = -1;
    std::string address;
    Clock::time_point requestStart;
    bool headersDone = false;
    bool keptAlive = false;  // between two requests: closing it is no news
    bool shut = false;
  };
  void Watch();

  const ConnectionLimits limits_;
  const LogFn log_;
  ConnectionGate gate_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<const void*, Entry> entries_;
  std::thread watcher_;
};

}  // namespace vela
