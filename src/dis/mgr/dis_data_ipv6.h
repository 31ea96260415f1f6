// TDisIpv6Data: what is known of one device (one MAC) over IPv6: the addresses
// it was heard or seen with (global and unique local ones first, then
// link-local, each family in the order first heard, at most
// DIS_IPV6_DATA_ADDRESS_LIMIT) and whether it acts as a router.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data.h"

enum : int32_t {
  DIS_IPV6_DATA_ADDRESS_LIMIT = 8,  // a device with privacy addresses changes them; the first stay
};

struct TDisIpv6Data : TDisData {
  uint8_t mac[6];
  int32_t count;
  TNetAddr addresses[DIS_IPV6_DATA_ADDRESS_LIMIT];
  bool router;  // sent router advertisements, or advertised itself as a router
};

TDisIpv6Data* DisIpv6Data_New(const uint8_t mac[6]);
TDisIpv6Data* DisIpv6Data_NewCP(const TDisIpv6Data* src);
void TDisIpv6Data_Delete(TDisIpv6Data* self);
// Adds an IPv6 unicast address: KEX_E_OK when added, KEX_E_IGNORED when it is
// held already or the record is full, KEX_E_INVAL for anything but an IPv6
// neighbour's unicast address.
KEX_RESULT TDisIpv6Data_AddAddr(TDisIpv6Data* self, const TNetAddr* addr);
// Adds the addresses and router flag of `from` (*changed, when given, tells
// whether anything was added).
KEX_RESULT TDisIpv6Data_Merge(TDisIpv6Data* self, const TDisIpv6Data* from, bool* changed);
// The address a device with IPv6 alone is listed under: its first global or
// unique local address, else its first link-local one. False when it has none.
bool TDisIpv6Data_PrimaryAddr(const TDisIpv6Data* self, TNetAddr* out);
