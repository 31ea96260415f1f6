// Socket address conversion and the shared non-blocking helpers of the peer layer.
#include "dis/base/peer_sockaddr.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/peer_adapter_map.h"

namespace {
std::atomic<unsigned> linkLocalZone{0};
}  // namespace

void kexSetLinkLocalZonePeer(const char* deviceName) {
  char name[IF_NAMESIZE] = "";
  const bool named = deviceName != nullptr && kexDevicePcapNamePeer(deviceName, name, IF_NAMESIZE);
  linkLocalZone = named ? if_nametoindex(name) : 0;
}

bool kexLinkLocalZoneNamePeer(char* out, int size) {
  char name[IF_NAMESIZE];
  const unsigned zone = linkLocalZone;
  if (out == nullptr || zone == 0 || if_indextoname(zone, name) == nullptr) return false;
  if (static_cast<int>(std::strlen(name)) >= size) return false;
  std::strcpy(out, name);
  return true;
}

bool kexSockAddrFromNetAddr(const TNetAddr* addr, uint16_t port, sockaddr_storage* out,
                            socklen_t* outLen) {
  if (addr == nullptr || out == nullptr || outLen == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  if (addr->type == KEX_NETADDR_IPV4) {
    auto* sin = reinterpret_cast<sockaddr_in*>(out);
    sin->sin_family = AF_INET;
    sin->sin_port = htons(port);
    std::memcpy(&sin->sin_addr, addr->address, 4);
    *outLen = sizeof(sockaddr_in);
    return true;
  }
  if (addr->type == KEX_NETADDR_IPV6) {
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(out);
    sin6->sin6_family = AF_INET6;
    sin6->sin6_port = htons(port);
    sin6->sin6_flowinfo = 0;
    std::memcpy(&sin6->sin6_addr, addr->address, 16);
    const bool linkLocal = addr->address[0] == 0xFE && (addr->address[1] & 0xC0) == 0x80;
    sin6->sin6_scope_id = linkLocal ? linkLocalZone.load() : 0;
    *outLen = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

bool kexNetAddrFromSockAddr(const sockaddr_storage* in, TNetAddr* addr, uint16_t* port) {
  if (in->ss_family == AF_INET) {
    const auto* sin = reinterpret_cast<const sockaddr_in*>(in);
    if (addr != nullptr) {
      std::memset(addr, 0, sizeof *addr);
      addr->type = KEX_NETADDR_IPV4;
      std::memcpy(addr->address, &sin->sin_addr, 4);
    }
    if (port != nullptr) *port = ntohs(sin->sin_port);
    return true;
  }
  if (in->ss_family == AF_INET6) {
    const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(in);
    if (addr != nullptr) {
      addr->type = KEX_NETADDR_IPV6;
      std::memcpy(addr->address, &sin6->sin6_addr, 16);
    }
    if (port != nullptr) *port = ntohs(sin6->sin6_port);
    return true;
  }
  return false;
}

int kexFamilyOfAddrType(int addrType) {
  if (addrType == KEX_NETADDR_IPV4) return AF_INET;
  if (addrType == KEX_NETADDR_IPV6) return AF_INET6;
  return -1;
}

bool kexSetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int kexSocketFailure(int err) {
  return (err == EWOULDBLOCK || err == EAGAIN || err == EINPROGRESS) ? KEX_E_IOSLEEP : KEX_E_GENERIC;
}
