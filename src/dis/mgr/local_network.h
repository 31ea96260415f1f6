// The local-network test of the passive managers (ARP, DHCP, SMB): an address
// is local when (address AND mask) equals (local address AND mask).
#pragma once

#include "dis/base/net_addr.h"

// True only for IPv4 addresses inside the local network; false for any other
// family or a missing argument.
bool DisMgr_IsLocalNetwork(const TNetAddr* ip, const TNetAddr* localAddr, const TNetAddr* mask);
