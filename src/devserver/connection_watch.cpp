// ConnectionWatch: admission through the gate, the request clocks, and the
// watcher thread that shuts overdue sockets. An entry exists exactly while its
// socket is open (Closed comes before the close), so a shut never reaches a
// socket number that another connection has taken over.
#include "devserver/connection_watch.h"

#include <sys/socket.h>

namespace vela {

namespace {

constexpr auto kWatchTick = std::chrono::milliseconds(200);

}  // namespace

ConnectionWatch::ConnectionWatch(const ConnectionLimits& limits, LogFn log)
    : limits_(limits), log_(std::move(log)), gate_(limits.maxConnections, limits.maxPerAddress) {
  watcher_ = std::thread([this] { Watch(); });
}

ConnectionWatch::~ConnectionWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

bool ConnectionWatch::Opened(const void* key, int fd, const std::string& address) {
  const ConnectionGate::Verdict verdict = gate_.Admit(address);
  if (verdict != ConnectionGate::Verdict::kAdmitted) {
    // Shut, not closed: the library still owns the socket and closes it when
    // it sees the end; the client sees it at once.
    shutdown(fd, SHUT_RDWR);
    log_(address + " connection refused: " +
         (verdict == ConnectionGate::Verdict::kServerFull
              ? "the server holds its most connections (" + std::to_string(gate_.maxConnections()) + ")"
              : "this address holds its most connections (" + std::to_string(gate_.maxPerAddress()) + ")"));
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = entries_[key];
  e.fd = fd;
  e.address = address;
  e.requestStart = Clock::now();
  return true;
}

void ConnectionWatch::HeadersDone(const void* key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  it->second.headersDone = true;
  it->second.keptAlive = false;
}

void ConnectionWatch::RequestDone(const void* key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  it->second.headersDone = false;
  it->second.keptAlive = true;
  it->second.requestStart = Clock::now();
}

void ConnectionWatch::Closed(const void* key) {
  std::string address;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return;  // refused when it opened
    address = std::move(it->second.address);
    entries_.erase(it);
  }
  gate_.Release(address);
}

void ConnectionWatch::Watch() {
  const auto headerTime = std::chrono::seconds(limits_.headerSeconds);
  const auto requestTime = std::chrono::seconds(limits_.requestSeconds);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kWatchTick);
    const Clock::time_point now = Clock::now();
    for (auto& [key, e] : entries_) {
      if (e.shut) continue;
      const char* what = nullptr;
      unsigned seconds = 0;
      if (!e.headersDone && now - e.requestStart >= headerTime) {
        what = "headers";
        seconds = limits_.headerSeconds;
      } else if (now - e.requestStart >= requestTime) {
        what = "request";
        seconds = limits_.requestSeconds;
      }
      if (what == nullptr) continue;
      // Unlike the library's idle time, which starts again with every byte,
      // these clocks run from the request's start whatever the client sends.
      shutdown(e.fd, SHUT_RDWR);
      e.shut = true;
      if (!e.keptAlive)
        log_(e.address + " connection closed: " + what + " not complete within " + std::to_string(seconds) + " s");
    }
  }
}

}  // namespace vela
