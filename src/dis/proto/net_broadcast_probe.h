// The fixed datagram the network broadcast sends: an SNMPv1 GetNextRequest for
// sysObjectID (1.3.6.1.2.1.1.2) with community "public", 42 bytes of BER.
#pragma once

#include <cstdint>

enum : int { NET_BROADCAST_PROBE_SIZE = 42 };

extern const uint8_t kNetBroadcastProbe[NET_BROADCAST_PROBE_SIZE];
