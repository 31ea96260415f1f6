// What vela-netcap agrees to do: which interface it opens and which frames it
// sends. Only the frames the survey itself puts on the link pass: an ARP request
// or reply (the ARP engine's sweep and audit) and a bare TCP SYN (the SYN port
// scanner), each from the interface's own MAC. Headers are checked, content is not
// looked at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netcap/netcap_proto.h"

enum : size_t {
  NETCAP_ARP_MIN = 42,  // Ethernet header + Ethernet/IPv4 ARP body
  NETCAP_ARP_MAX = 60,  // padded to the Ethernet minimum
  NETCAP_SYN_MIN = 54,  // Ethernet + IPv4 (20) + TCP (20)
  NETCAP_SYN_MAX = 74,  // with up to 20 bytes of IPv4 or TCP options
};

// NETCAP_FRAME_OK when `frame` may be sent from an interface whose MAC is ownMac,
// else the first reason found to refuse it.
NetcapVerdict NetcapCheckFrame(const uint8_t* frame, size_t length, const uint8_t ownMac[6]);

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
