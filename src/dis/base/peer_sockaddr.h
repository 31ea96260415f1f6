// Conversion between TNetAddr + port and the system's socket addresses, shared by
// the UDP, TCP and ICMP peer functions.
#pragma once

#include <sys/socket.h>

#include <cstdint>

struct TNetAddr;

// Fills an IPv4 (type 4, length 16) or IPv6 (type 6, length 28) socket address.
// False for a null address or another type.
bool kexSockAddrFromNetAddr(const TNetAddr* addr, uint16_t port, sockaddr_storage* out,
                            socklen_t* outLen);
// The interface through which link-local IPv6 addresses (fe80::/10) are reached:
// the surveyed one, whose index becomes their socket addresses' zone (TNetAddr
// carries none). A NIC ID or interface name; null or an unknown one: no zone.
void kexSetLinkLocalZonePeer(const char* deviceName);
// The zone's interface name into out (at least IF_NAMESIZE bytes); false when none.
bool kexLinkLocalZoneNamePeer(char* out, int size);
// The reverse: type 4 or 6 and the port in host order; false for another family.
bool kexNetAddrFromSockAddr(const sockaddr_storage* in, TNetAddr* addr, uint16_t* port);
// Socket family for an address type (4 -> AF_INET, 6 -> AF_INET6), or -1.
int kexFamilyOfAddrType(int addrType);
// Switches a descriptor to non-blocking; false on failure.
bool kexSetNonBlocking(int fd);
// The peer-layer result for a failed system call: -3 when it would block, else -1.
int kexSocketFailure(int err);
