// TNetAddr: an IPv4 or IPv6 address as a value record, its text form and the
// address parser kex_net_parse_ipaddr.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/tstring.h"

enum : int32_t { KEX_NETADDR_IPV4 = 4, KEX_NETADDR_IPV6 = 6 };

struct TNetAddr {
  int32_t type;         // 4 or 6; anything else is invalid
  uint8_t address[16];  // network order; IPv4 uses the first 4 bytes, the rest zero
};

// Copies `src` when its type is 4 or 6; otherwise WARN "Invalid IP address." and false.
bool TNetAddr_Initialize(TNetAddr* addr, const TNetAddr* src);
TNetAddr* NetAddr_New(const TNetAddr* src);
TNetAddr* NetAddr_NewCP(const TNetAddr* src);
// Parses text (need not be zero-terminated) into a new address; null on failure.
TNetAddr* NetAddr_NewSS(const char* text, int32_t length);
TNetAddr* NetAddr_NewCS(const char* text);
void TNetAddr_Delete(TNetAddr* addr);

// 1 when both have the same type and the type's bytes are equal, else 0.
int32_t TNetAddr_IsEqualIP(const TNetAddr* a, const TNetAddr* b);  // null: ERROR
int32_t TNetAddr_IsEqual(const TNetAddr* a, const TNetAddr* b);    // null: WARN

// New TString: "192.168.1.10" or eight "%02x%02x" groups joined by ":".
TString* TNetAddr_MakeString(const TNetAddr* addr);
// The same text into a caller's buffer, without allocating (hash keys on hot
// paths); returns its length, or -1 for an invalid address.
enum : int32_t { KEX_NETADDR_TEXT_SIZE = 48 };
int32_t TNetAddr_WriteText(const TNetAddr* addr, char (&text)[KEX_NETADDR_TEXT_SIZE]);
// Copies the 20-byte record.
KEX_RESULT TNetAddr_GetAddr(const TNetAddr* addr, TNetAddr* destination);

// Parses dotted IPv4 or (bracketed) colon-hex IPv6 text; true and *out filled, or false.
bool kex_net_parse_ipaddr(const char* text, int32_t length, TNetAddr* out);
