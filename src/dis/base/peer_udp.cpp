// Non-blocking UDP sockets of the peer layer.
#include "dis/base/peer_udp.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/peer_sockaddr.h"

namespace {
// The SSDP multicast group joined by KEX_UDP_OP_ADD_MEMBERSHIP.
const uint8_t kSsdpGroup[4] = {239, 255, 255, 250};

bool Ipv4Interface(const void* arg, in_addr* out) {
  const auto* addr = static_cast<const TNetAddr*>(arg);
  if (addr == nullptr || addr->type != KEX_NETADDR_IPV4) return false;
  std::memcpy(out, addr->address, 4);
  return true;
}
}  // namespace

int kexUdpOpenPeer(int addrType) {
  int family = kexFamilyOfAddrType(addrType);
  if (family < 0) return -1;
  int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return -1;
  if (!kexSetNonBlocking(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

int kexUdpBindPeer(int sock, const TNetAddr* local, uint16_t port) {
  sockaddr_storage sa;
  socklen_t len = 0;
  if (sock < 0 || !kexSockAddrFromNetAddr(local, port, &sa, &len)) return -1;
  if (bind(sock, reinterpret_cast<sockaddr*>(&sa), len) != 0) return kexSocketFailure(errno);
  return 0;
}

int kexUdpSetOptionPeer(int sock, int option, const void* arg) {
  if (sock < 0 || arg == nullptr) return -1;
  int rc = -1;
  switch (option) {
    case KEX_UDP_OP_SNDBUF:
      rc = setsockopt(sock, SOL_SOCKET, SO_SNDBUF, arg, sizeof(int));
      break;
    case KEX_UDP_OP_BROADCAST:
      rc = setsockopt(sock, SOL_SOCKET, SO_BROADCAST, arg, sizeof(int));
      break;
    case KEX_UDP_OP_REUSEADDR:
      rc = setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, arg, sizeof(int));
      break;
    case KEX_UDP_OP_MULTICAST_IF: {
      in_addr ifAddr;
      if (!Ipv4Interface(arg, &ifAddr)) return -1;
      rc = setsockopt(sock, IPPROTO_IP, IP_MULTICAST_IF, &ifAddr, sizeof ifAddr);
      break;
    }
    case KEX_UDP_OP_ADD_MEMBERSHIP: {
      ip_mreq mreq;
      if (!Ipv4Interface(arg, &mreq.imr_interface)) return -1;
      std::memcpy(&mreq.imr_multiaddr, kSsdpGroup, 4);
      rc = setsockopt(sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq);
      break;
    }
    default:
      return -1;
  }
  return rc == 0 ? 0 : -1;
}

int kexUdpSendToPeer(int sock, const void* data, int length, const TNetAddr* to, uint16_t port) {
  sockaddr_storage sa;
  socklen_t len = 0;
  if (sock < 0 || data == nullptr || length < 0 || !kexSockAddrFromNetAddr(to, port, &sa, &len)) {
    return -1;
  }
  ssize_t n = sendto(sock, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr*>(&sa), len);
  return n < 0 ? kexSocketFailure(errno) : static_cast<int>(n);
}

int kexUdpRecvFromPeer(int sock, void* buf, int size, TNetAddr* from, uint16_t* port) {
  if (sock < 0 || buf == nullptr || size < 0) return -1;
  sockaddr_storage sa;
  socklen_t len = sizeof sa;
  std::memset(&sa, 0, sizeof sa);
  ssize_t n = recvfrom(sock, buf, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&sa), &len);
  if (n < 0) return kexSocketFailure(errno);
  if ((from != nullptr || port != nullptr) && !kexNetAddrFromSockAddr(&sa, from, port)) return -1;
  return static_cast<int>(n);
}

int kexUdpCanReadWritePeer(int sock, int mode) {
  if (sock < 0) return -1;
  pollfd pfd{};
  pfd.fd = sock;
  pfd.events = mode == 1 ? POLLIN : mode == 2 ? POLLOUT : (POLLIN | POLLOUT);
  int rc = poll(&pfd, 1, 0);
  if (rc < 0 || (pfd.revents & POLLNVAL)) return -1;
  int result = 0;
  if ((pfd.revents & POLLIN) && mode != 2) result |= 1;
  if ((pfd.revents & POLLOUT) && mode != 1) result |= 2;
  return result;
}
