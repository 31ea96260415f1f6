// TDisDeviceStanding: how far the core library trusts each address it has seen:
// whether the device answered a probe or spoke a protocol of its own (DHCP,
// SSDP, NetBIOS, SNMP, UPnP, SMB), and how often the address changed owner. It
// outlives entry deletion, so an address that keeps coming back with a new MAC
// is remembered; bounded like every IP-keyed cache.
#pragma once

#include <cstdint>

#include "dis/base/net_addr.h"
#include "dis/mgr/net_addr_map.h"

struct TDisDeviceStanding {
  TDisNetAddrMap map;  // entries carry a TDisDeviceStandingEntry payload
};

struct TDisDeviceStandingEntry {
  int32_t ownerChanges;  // MAC changes seen for the address
  bool vouched;          // answered a probe or spoke a protocol
};

bool TDisDeviceStanding_Initialize(TDisDeviceStanding* standing);
void TDisDeviceStanding_Finalize(TDisDeviceStanding* standing);
void TDisDeviceStanding_Clear(TDisDeviceStanding* standing);
// The address's standing; a zero standing when it has none (or cannot have one).
TDisDeviceStandingEntry TDisDeviceStanding_Get(const TDisDeviceStanding* standing, const TNetAddr* ip);
// Marks the address as vouched for: true when it was not before.
bool TDisDeviceStanding_Vouch(TDisDeviceStanding* standing, const TNetAddr* ip);
// Counts one change of owner; the count so far (0 when it cannot be kept).
int32_t TDisDeviceStanding_CountOwnerChange(TDisDeviceStanding* standing, const TNetAddr* ip);
