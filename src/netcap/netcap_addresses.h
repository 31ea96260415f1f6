// The interface's IPv4 addresses and prefix lengths, from the kernel's routing
// netlink (RTM_GETADDR), matched by interface index so that addresses with
// labels of their own ("eth0:1") count too. Read once, before the helper
// confines itself; an address added later is not the helper's to send from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netcap/netcap_policy.h"

namespace vela {

// Adds to facts the IPv4 addresses of interface ifindex found in one buffer of
// an RTM_GETADDR dump (a series of netlink messages), up to NETCAP_MAX_ADDRESSES.
// Sets *done on NLMSG_DONE. False for a malformed buffer or an NLMSG_ERROR.
bool NetcapParseAddressDump(const uint8_t* data, size_t length, uint32_t ifindex,
                            NetcapInterfaceFacts* facts, bool* done);

// Fills facts->ipv4 with the addresses of interface `name`; false (with the
// reason in why, at least 128 bytes) when they cannot be read.
bool NetcapReadInterfaceAddresses(const char* name, NetcapInterfaceFacts* facts, char* why,
                                  size_t whySize);

}  // namespace vela
