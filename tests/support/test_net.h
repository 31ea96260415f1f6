// Small network helpers shared by the tests: IPv4 addresses as TNetAddr, and
// TCP listeners on loopback (nothing leaves the machine).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "dis/base/net_addr.h"

inline TNetAddr TestIpv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  TNetAddr addr{};
  addr.type = KEX_NETADDR_IPV4;
  addr.address[0] = a;
  addr.address[1] = b;
  addr.address[2] = c;
  addr.address[3] = d;
  return addr;
}

inline TNetAddr TestLoopback() { return TestIpv4(127, 0, 0, 1); }

// A listening TCP socket on an ephemeral 127.0.0.1 port; -1 on failure.
inline int ListenOnLoopback(uint16_t* port, int backlog = 8) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(sa.sin_port);
  return fd;
}
