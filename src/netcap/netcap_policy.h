// What vela-netcap agrees to do: which interface it opens and which frames it
// sends. Only the frames the survey itself puts on the link pass, exactly as its
// builders write them: the ARP engine's broadcast request (sweep and audit) and
// the SYN scanner's bare SYN, each from the interface's own MAC and one of its
// own IPv4 addresses, the SYN to a host of the interface's subnets. Headers are
// checked, nothing beyond them is carried.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netcap/netcap_proto.h"

namespace vela {

enum : size_t {
  NETCAP_ARP_SIZE = 42,     // Ethernet header + Ethernet/IPv4 ARP body
  NETCAP_SYN_SIZE = 54,     // Ethernet + IPv4 (20, no options) + TCP (20, no options)
  NETCAP_PADDED_SIZE = 60,  // either, padded with zeros to the Ethernet minimum
  NETCAP_MAX_ADDRESSES = 32,
};

// One IPv4 address of the interface and its prefix length, in host byte order.
struct NetcapIpv4Address {
  uint32_t address = 0;
  uint8_t prefix = 0;
};

// What the helper knows of its interface, read once before it confines itself.
struct NetcapInterfaceFacts {
  uint8_t mac[6] = {};
  NetcapIpv4Address ipv4[NETCAP_MAX_ADDRESSES];
  size_t ipv4Count = 0;
};

// NETCAP_FRAME_OK when `frame` may be sent from the interface `own` describes,
// else the first reason found to refuse it.
NetcapVerdict NetcapCheckFrame(const uint8_t* frame, size_t length, const NetcapInterfaceFacts* own);

// True when address (host byte order) is one of own's, or a host of one of its
// subnets (never the subnet's own network or broadcast address, nor a multicast,
// loopback or "this network" address).
bool NetcapIsOwnAddress(const NetcapInterfaceFacts* own, uint32_t address);
bool NetcapIsSubnetHost(const NetcapInterfaceFacts* own, uint32_t address);

enum NetcapInterfaceCheck {
  NETCAP_IF_OK = 0,
  NETCAP_IF_BAD_NAME,      // empty, too long, an option, a path or odd characters
  NETCAP_IF_LOOPBACK,      // "lo"
  NETCAP_IF_ABSENT,        // no such interface
  NETCAP_IF_NOT_ETHERNET,  // its link type is not ARPHRD_ETHER
};

// The name alone: 1 to IFNAMSIZ-1 characters of [A-Za-z0-9_.:-], not starting
// with '-', not "." or "..", not "lo".
NetcapInterfaceCheck NetcapCheckInterfaceName(const char* name);

// The name, then the interface as the kernel shows it under sysClassNet (normally
// "/sys/class/net"): it must exist and be of type ARPHRD_ETHER (1).
NetcapInterfaceCheck NetcapCheckInterface(const char* name, const char* sysClassNet);

// Reads sysClassNet/NAME/address ("aa:bb:cc:dd:ee:ff"); false when the name is
// not valid, the file is unreadable or the address is malformed or all zeros.
bool NetcapReadInterfaceMac(const char* name, const char* sysClassNet, uint8_t mac[6]);

const char* NetcapInterfaceCheckText(NetcapInterfaceCheck check);

}  // namespace vela
