// Non-blocking TCP sockets of the peer layer (connect side).
#include "dis/base/peer_tcp.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "dis/base/kex_result.h"
#include "dis/base/peer_sockaddr.h"
#include "dis/base/peer_udp.h"

int kexTcpServerOpenPeer(int addrType) {
  int family = kexFamilyOfAddrType(addrType);
  if (family < 0) return -1;
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return -1;
  // Closing resets the connection at once instead of lingering in TIME_WAIT.
  linger lg{1, 0};
  if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) != 0 || !kexSetNonBlocking(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

int kexTcpBindPeer(int sock, const TNetAddr* local, uint16_t port) {
  return kexUdpBindPeer(sock, local, port);
}

int kexTcpConnectPeer(int sock, const TNetAddr* remote, uint16_t port) {
  sockaddr_storage sa;
  socklen_t len = 0;
  if (sock < 0 || !kexSockAddrFromNetAddr(remote, port, &sa, &len)) return -1;
  if (connect(sock, reinterpret_cast<sockaddr*>(&sa), len) == 0) return 0;
  return kexSocketFailure(errno);
}

int kexTcpIsConnectedPeer(int sock) {
  if (sock < 0) return -1;
  pollfd pfd{};
  pfd.fd = sock;
  pfd.events = POLLOUT;
  int rc = poll(&pfd, 1, 0);
  if (rc < 0 || (pfd.revents & (POLLERR | POLLNVAL))) return -1;
  if (pfd.revents & POLLHUP) return -1;
  if (!(pfd.revents & POLLOUT)) return KEX_E_IOSLEEP;
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return -1;
  return 1;
}
