// ConnectionGate: who may hold a connection to the device server. Counts the
// open connections of a listener, in all and per client address, and refuses a
// new one beyond either limit, so that a client past the cap is turned away at
// once instead of waiting unanswered in the kernel's backlog.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace vela {

class ConnectionGate {
 public:
  enum class Verdict { kAdmitted, kServerFull, kAddressFull };

  ConnectionGate(size_t maxConnections, size_t maxPerAddress)
      : maxConnections_(maxConnections), maxPerAddress_(maxPerAddress) {}

  // Counts a connection from ADDRESS when both limits allow it.
  Verdict Admit(const std::string& address);
  // Forgets a connection that Admit counted.
  void Release(const std::string& address);

  size_t open() const;
  size_t maxConnections() const { return maxConnections_; }
  size_t maxPerAddress() const { return maxPerAddress_; }

 private:
  const size_t maxConnections_;
  const size_t maxPerAddress_;
  mutable std::mutex mutex_;
  size_t open_ = 0;
  std::map<std::string, size_t> perAddress_;
};

// The address part of a socket address as text ("192.0.2.7", "2001:db8::1");
// an IPv4-mapped IPv6 address counts as its IPv4 address. "?" for anything else.
std::string AddressText(const sockaddr* address);

}  // namespace vela
