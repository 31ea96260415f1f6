// Non-blocking TCP client sockets (the engines connect; nothing listens).
// Results as for the UDP functions: >= 0 success, -3 would block, -1 failure.
#pragma once

#include <cstdint>

#include "dis/base/peer_types.h"

// Stream socket of family 4 or 6, non-blocking, linger on with 0 s (close resets).
int kexTcpServerOpenPeer(int addrType);
// Same as kexUdpBindPeer.
int kexTcpBindPeer(int sock, const TNetAddr* local, uint16_t port);
// Starts the connection: 0 connected at once, -3 in progress, -1 failed.
int kexTcpConnectPeer(int sock, const TNetAddr* remote, uint16_t port);
// Without waiting: 1 connected, -3 not yet, -1 failed (refused, unreachable, ...).
int kexTcpIsConnectedPeer(int sock);
