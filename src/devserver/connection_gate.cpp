// ConnectionGate: the counts behind one mutex; AddressText.
#include "devserver/connection_gate.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace vela {

ConnectionGate::Verdict ConnectionGate::Admit(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_ >= maxConnections_) return Verdict::kServerFull;
  size_t& mine = perAddress_[address];
  if (mine >= maxPerAddress_) {
    if (mine == 0) perAddress_.erase(address);
    return Verdict::kAddressFull;
  }
  ++mine;
  ++open_;
  return Verdict::kAdmitted;
}

void ConnectionGate::Release(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = perAddress_.find(address);
  if (it == perAddress_.end()) return;  // never admitted: nothing to forget
  if (--it->second == 0) perAddress_.erase(it);
  --open_;
}

size_t ConnectionGate::open() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address == nullptr) return text;
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    const in6_addr& a6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
      inet_ntop(AF_INET, &a6.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &a6, text, sizeof text);
    }
  }
  return text;
}

}  // namespace vela
