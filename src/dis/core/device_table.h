// TDisDeviceTable: the devices the core library believes to exist, one MAC per
// IP, keyed by IP address; an IP-keyed cache whose records are (MAC, IP) pairs.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/net_addr_map.h"

struct TDisDeviceTable {
  TDisNetAddrMap map;  // entries hold a TDisArpData (the device's MAC and IP)
};

bool TDisDeviceTable_Initialize(TDisDeviceTable* table);
void TDisDeviceTable_Finalize(TDisDeviceTable* table);

// KEX_E_OK with the MAC copied out (when mac is given), KEX_E_NOTFOUND, or
// KEX_E_GENERIC (ERROR "TDisDeviceTableKey_Init") for an IP that is neither
// IPv4 nor IPv6.
KEX_RESULT TDisDeviceTable_Lookup(const TDisDeviceTable* table, const TNetAddr* ip, uint8_t mac[6]);
// Adds (IP, MAC), or replaces the MAC of a known IP. KEX_E_GENERIC when the IP
// cannot be keyed or the table is full.
KEX_RESULT TDisDeviceTable_Store(TDisDeviceTable* table, const TNetAddr* ip, const uint8_t mac[6]);
KEX_RESULT TDisDeviceTable_Remove(TDisDeviceTable* table, const TNetAddr* ip);
void TDisDeviceTable_Clear(TDisDeviceTable* table);
int32_t TDisDeviceTable_Length(const TDisDeviceTable* table);
