// ICMP and ICMPv6 sockets of the peer layer: raw, or datagram for a process
// without CAP_NET_RAW.
#include "dis/base/peer_icmp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "dis/base/net_addr.h"
#include "dis/base/peer_sockaddr.h"

int kexIcmpOpenPeer(int addrType) {
  int family = kexFamilyOfAddrType(addrType);
  if (family < 0) return -1;
  int proto = family == AF_INET ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
  int fd = socket(family, SOCK_RAW | SOCK_CLOEXEC, proto);
  if (fd < 0 && (errno == EPERM || errno == EACCES)) fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, proto);
  if (fd < 0) return -1;
  if (!kexSetNonBlocking(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

int kexIcmpDatagramIdentPeer(int sock) {
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (sock < 0 || getsockopt(sock, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM) {
    return -1;
  }
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return -1;
  auto port = [&sa]() -> int {
    return sa.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
  };
  if (port() != 0) return port();
  // Binding to port 0 makes the kernel choose a free identifier.
  sockaddr_storage any{};
  any.ss_family = sa.ss_family;
  const socklen_t anyLength = sa.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (bind(sock, reinterpret_cast<sockaddr*>(&any), anyLength) != 0) return -1;
  len = sizeof sa;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return -1;
  return port();
}

int kexIcmpSetOptionPeer(int sock, int ttl) {
  if (sock < 0) return -1;
  return setsockopt(sock, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0 ? 0 : -1;
}

int kexIcmpSendToPeer(int sock, const void* data, int length, const TNetAddr* to) {
  sockaddr_storage sa;
  socklen_t len = 0;
  if (sock < 0 || data == nullptr || length < 0 || !kexSockAddrFromNetAddr(to, 0, &sa, &len)) {
    return -1;
  }
  ssize_t n = sendto(sock, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr*>(&sa), len);
  return n < 0 ? kexSocketFailure(errno) : static_cast<int>(n);
}
