// The IPv6 neighbours of an interface as the system knows them: the kernel's
// neighbour table (read over rtnetlink with libnl-route), the interface's own
// IPv6 addresses, the one echo request to all nodes (ff02::1) that makes every
// IPv6 host of the link answer, and the echo request to one neighbour that
// checks whether it is still there. Device names are NIC IDs ("{eth0}" inside)
// or plain interface names.
#pragma once

#include <cstdint>

#include "dis/base/net_addr.h"

enum : int {
  KEX_NEIGHBOR_TABLE_LIMIT = 1024,  // entries read of one table at most
};

struct TKexNeighbor {
  uint8_t mac[6];
  TNetAddr addr;  // IPv6
  bool router;    // the kernel marked it a router
};

// The interface's IPv6 neighbours with a link-layer address (reachable, stale,
// delayed, probed or permanent; failed and incomplete ones have none), at most
// max of them into out. The count, or -1 when the table cannot be read.
int kexNeighborTablePeer(const char* deviceName, TKexNeighbor* out, int max);

// The interface's own IPv6 addresses (global and unique local ones first), at
// most max. The count, or -1 when they cannot be listed.
int kexInterfaceIpv6AddrsPeer(const char* deviceName, TNetAddr* out, int max);

// Sends one ICMPv6 echo request (identifier, sequence, 8 bytes of zeros) to
// ff02::1 out of the interface, from `source` when given (replies then come
// from the neighbours' addresses of its kind), else from the address the
// kernel picks (link-local). Through a raw socket when the process may open
// one, else the unprivileged datagram socket where net.ipv4.ping_group_range
// admits the process; the socket is closed again at once (replies are read
// from the capture). 0, or -1 with errno set.
int kexIcmp6EchoAllNodesPeer(const char* deviceName, const TNetAddr* source, uint16_t ident, uint16_t seq);

// Sends one ICMPv6 echo request to the neighbour's unicast address `to`, out of
// the interface whatever the routes say (a link-local address in its zone).
// The sockets and the reading of the reply are those of the all-nodes echo.
// 0, or -1 with errno set.
int kexIcmp6EchoNeighborPeer(const char* deviceName, const TNetAddr* to, uint16_t ident, uint16_t seq);
