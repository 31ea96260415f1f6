// Raw ICMP / ICMPv6 sockets, non-blocking. Replies are read with kexUdpRecvFromPeer
// (the data then starts with the IP header).
#pragma once

#include "dis/base/peer_types.h"

// Raw socket for ICMP (type 4) or ICMPv6 (type 6); descriptor or -1.
int kexIcmpOpenPeer(int addrType);
// IPv4 time-to-live of outgoing packets; 0 or -1.
int kexIcmpSetOptionPeer(int sock, int ttl);
// One packet to the address; bytes sent, -3 or -1.
int kexIcmpSendToPeer(int sock, const void* data, int length, const TNetAddr* to);
