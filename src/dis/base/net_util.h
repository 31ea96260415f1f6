// DisNetUtil: text forms and IPv4 network calculations (network address, prefix
// length, in-segment test). Suffix 0 reads the records in place, suffix 1 works on
// copies for callers whose addresses live inside other records.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"

// New TString of the address / MAC text form; null (ERROR) on failure.
TString* DisNetUtil_MakeNetAddrString(const TNetAddr* addr);
TString* DisNetUtil_MakeMacAddrString(const uint8_t mac[6]);

// IPv4: the four bytes as one value, first byte most significant; otherwise -1.
int32_t DisNetUtil_NetAddrToValue0(const TNetAddr* addr, uint32_t* value);
int32_t DisNetUtil_NetAddrToValue1(const TNetAddr* addr, uint32_t* value);
// IPv4 address AND mask into *out; otherwise -1.
int32_t DisNetUtil_MakeNetworkAddr0(const TNetAddr* addr, const TNetAddr* mask, TNetAddr* out);
int32_t DisNetUtil_MakeNetworkAddr1(const TNetAddr* addr, const TNetAddr* mask, TNetAddr* out);
// Leading one bits of an IPv4 mask; KEX_E_NOTSUPPORTED for IPv6, KEX_E_INVAL otherwise.
KEX_RESULT DisNetUtil_MakeNetworkAddrPrefix0(const TNetAddr* mask, int32_t* prefix);
KEX_RESULT DisNetUtil_MakeNetworkAddrPrefix1(const TNetAddr* mask, int32_t* prefix);
// *inSegment = ((addr AND mask) == network) for three IPv4 records, KEX_E_OK;
// otherwise KEX_E_GENERIC with *inSegment untouched.
KEX_RESULT DisNetUtil_IsInNetSegument0(const TNetAddr* network, const TNetAddr* mask,
                                       const TNetAddr* addr, bool* inSegment);
