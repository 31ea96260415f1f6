// Raw ICMP and ICMPv6 sockets of the peer layer.
#include "dis/base/peer_icmp.h"

#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>

#include "dis/base/net_addr.h"
#include "dis/base/peer_sockaddr.h"

int kexIcmpOpenPeer(int addrType) {
  int family = kexFamilyOfAddrType(addrType);
  if (family < 0) return -1;
  int proto = family == AF_INET ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
  int fd = socket(family, SOCK_RAW | SOCK_CLOEXEC, proto);
  if (fd < 0) return -1;
  if (!kexSetNonBlocking(fd)) {
    close(fd);
    return -1;
  }
  return fd;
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
