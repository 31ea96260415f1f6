// DeviceServer: the guess service on libmicrohttpd, over HTTP and/or HTTPS
// (TLS 1.2 or later), each listener with a pool of worker threads so that one
// long request does not hold the others. Bounded: request bodies (each, and all
// held at once), connections in all and per client address, an absolute time
// for a request's headers and for the whole request, idle time; one log line
// per request (peer, body size, devices, status, milliseconds) and per refused
// or overdue connection, never a key.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "devserver/connection_watch.h"
#include "devserver/guess_request.h"

struct MHD_Daemon;

namespace vela {

struct DeviceServerConfig {
  std::string listen = "127.0.0.1";  // IPv4 or IPv6 address to bind
  int httpPort = 8180;                // -1: no HTTP listener; 0: any free port
  int httpsPort = -1;                 // -1: no HTTPS listener; 0: any free port
  std::string certPem;                // HTTPS certificate chain (PEM text)
  std::string keyPem;                 // its private key (PEM text)
  unsigned timeoutSeconds = 20;       // idle time after which a connection is closed
  ConnectionLimits limits;            // connections and request deadlines
  unsigned threads = 4;               // worker threads per listener
  size_t maxBodyBytesInAll = 256u << 20;  // request bodies held in memory at once
  GuessService service;
  std::function<void(const std::string&)> log;  // one line; default: the diagnostic channel (Diag)
};

class DeviceServer {
 public:
  DeviceServer() = default;
  ~DeviceServer();
  DeviceServer(const DeviceServer&) = delete;
  DeviceServer& operator=(const DeviceServer&) = delete;

  // Starts the listeners; false with *error when one cannot start (nothing then runs).
  bool Start(const DeviceServerConfig& config, std::string* error);
  // Stops them (waits for the request being handled); safe to call twice.
  void Stop();

  int httpPort() const { return httpPort_; }
  int httpsPort() const { return httpsPort_; }
  // Connections admitted and not yet closed, all listeners together.
  size_t openConnections() const { return watch_ != nullptr ? watch_->open() : 0; }

  // For the libmicrohttpd callbacks.
  const DeviceServerConfig& config() const { return config_; }
  ConnectionWatch& watch() { return *watch_; }
  // Counts N more bytes of request bodies in memory; false beyond the limit.
  bool HoldBodyBytes(size_t n);
  void ReleaseBodyBytes(size_t n);
  void Log(const std::string& line) const;

 private:
  MHD_Daemon* StartListener(int port, bool tls, int* boundPort, std::string* error);

  DeviceServerConfig config_;
  std::unique_ptr<ConnectionWatch> watch_;
  std::atomic<size_t> bodyBytes_{0};
  MHD_Daemon* http_ = nullptr;
  MHD_Daemon* https_ = nullptr;
  int httpPort_ = -1;
  int httpsPort_ = -1;
};

}  // namespace vela
