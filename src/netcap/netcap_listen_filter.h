// What vela-netcap passes up to its parent: one fixed kernel filter, the union of
// what the survey listens to, installed before the helper gives up its
// privileges. Everything else the interface sees never leaves the kernel.
//   ARP                        the sweep's answers, and every host's own ARP
//   UDP 67, 68                 DHCP: host names and vendor classes
//   UDP 137, 138               NetBIOS name service and datagrams (browser announcements)
//   UDP 1900                   SSDP announcements and searches
//   UDP 5353                   mDNS (224.0.0.251 and ff02::fb, and answers sent directly)
//   UDP 3702                   WS-Discovery
//   ICMPv6 echo replies (129), router and neighbour solicitations and
//   advertisements (133-136), without extension headers: the IPv6 neighbours
//   TCP with SYN or RST to one of the interface's IPv4 addresses: the answers to SYN probes
// The UDP ports count in either direction and over IPv4 or IPv6.
#pragma once

#include <cstddef>

#include "netcap/netcap_policy.h"

namespace vela {

// Writes the filter as libpcap's expression text into out; its length, or 0 when
// out is too small. Without an IPv4 address the TCP part is left out.
size_t NetcapListenFilter(const NetcapInterfaceFacts* own, char* out, size_t size);

}  // namespace vela
