// ICMP / ICMPv6 sockets, non-blocking: raw ones when the process may open them,
// else the unprivileged datagram ("ping") sockets where the system allows them
// (net.ipv4.ping_group_range). Replies are read with kexUdpRecvFromPeer; from a
// raw IPv4 socket the data starts with the IP header, from a datagram socket with
// the ICMP header, and the kernel sets the echo identifier of a datagram socket.
#pragma once

#include "dis/base/peer_types.h"

// Socket for ICMP (type 4) or ICMPv6 (type 6), raw or else datagram; descriptor or -1.
int kexIcmpOpenPeer(int addrType);
// The echo identifier the kernel gives a datagram socket's requests (binding it
// first when it is not bound yet), or -1 for a raw socket or on a failure.
int kexIcmpDatagramIdentPeer(int sock);
// IPv4 time-to-live of outgoing packets; 0 or -1.
int kexIcmpSetOptionPeer(int sock, int ttl);
// One packet to the address; bytes sent, -3 or -1.
int kexIcmpSendToPeer(int sock, const void* data, int length, const TNetAddr* to);
