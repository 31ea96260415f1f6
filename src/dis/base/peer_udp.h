// Non-blocking UDP sockets. Results: a count or descriptor (>= 0) on success,
// -3 (KEX_E_IOSLEEP) when the call would block, -1 for any other failure.
// None of these functions logs.
#pragma once

#include <cstdint>

#include "dis/base/peer_types.h"

// Settings for kexUdpSetOptionPeer (second argument).
enum : int {
  KEX_UDP_OP_SNDBUF = 0,          // arg: const int*  send buffer size
  KEX_UDP_OP_BROADCAST = 1,       // arg: const int*  flag
  KEX_UDP_OP_MULTICAST_IF = 2,    // arg: const TNetAddr*  local IPv4 interface
  KEX_UDP_OP_ADD_MEMBERSHIP = 3,  // arg: const TNetAddr*  join 239.255.255.250 there
  KEX_UDP_OP_REUSEADDR = 4,       // arg: const int*  flag
};

// Datagram socket of family 4 or 6, non-blocking; descriptor or -1.
int kexUdpOpenPeer(int addrType);
// Binds to the local address and port; 0, -3 or -1.
int kexUdpBindPeer(int sock, const TNetAddr* local, uint16_t port);
// Applies one KEX_UDP_OP_ setting; 0 or -1 (an IPv6 interface address where an
// IPv4 one is required is -1).
int kexUdpSetOptionPeer(int sock, int option, const void* arg);
// One datagram; bytes sent, -3 or -1.
int kexUdpSendToPeer(int sock, const void* data, int length, const TNetAddr* to, uint16_t port);
// One datagram into buf; bytes received, -3 when none waits, -1. from and port may
// be null; when given they receive the sender (port in host order).
int kexUdpRecvFromPeer(int sock, void* buf, int size, TNetAddr* from, uint16_t* port);
// Readiness without waiting. mode 1: 1 when readable else 0; mode 2: 2 when
// writable else 0; other modes: 1 | 2 bits for both tests; -1 on failure.
int kexUdpCanReadWritePeer(int sock, int mode);
