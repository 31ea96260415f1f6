// DisNetUtil: address and MAC text forms, and the IPv4 network calculations.
#include "dis/base/net_util.h"

#include "dis/base/kex_log.h"
#include "dis/base/mac_addr.h"

TString* DisNetUtil_MakeNetAddrString(const TNetAddr* addr) {
  TNetAddr* copy = NetAddr_New(addr);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisNetUtil_MakeNetAddrString", "NetAddr_New");
    return nullptr;
  }
  TString* text = TNetAddr_MakeString(copy);
  TNetAddr_Delete(copy);
  if (text == nullptr) KEX_LOG(KEX_LOG_ERROR, "DisNetUtil_MakeNetAddrString", "TNetAddr_MakeString");
  return text;
}

TString* DisNetUtil_MakeMacAddrString(const uint8_t mac[6]) {
  TMacAddr* copy = MacAddr_New(mac);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisNetUtil_MakeMacAddrString", "MacAddr_New");
    return nullptr;
  }
  TString* text = TMacAddr_MakeString(copy);
  TMacAddr_Delete(copy);
  if (text == nullptr) KEX_LOG(KEX_LOG_ERROR, "DisNetUtil_MakeMacAddrString", "TMacAddr_MakeString");
  return text;
}

int32_t DisNetUtil_NetAddrToValue0(const TNetAddr* addr, uint32_t* value) {
  if (addr == nullptr || value == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisNetUtil_NetAddrToValue0", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (addr->type != KEX_NETADDR_IPV4) {
    KEX_LOG(KEX_LOG_ERROR, "DisNetUtil_NetAddrToValue0", "supported IPv4 only.");
    return -1;
  }
  const uint8_t* b = addr->address;
  *value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return KEX_E_OK;
}

int32_t DisNetUtil_NetAddrToValue1(const TNetAddr* addr, uint32_t* value) {
  TNetAddr copy{};
  if (TNetAddr_GetAddr(addr, &copy) != KEX_E_OK) return KEX_E_INVAL;
  return DisNetUtil_NetAddrToValue0(&copy, value);
}

int32_t DisNetUtil_MakeNetworkAddr0(const TNetAddr* addr, const TNetAddr* mask, TNetAddr* out) {
  if (addr == nullptr || mask == nullptr || out == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisNetUtil_MakeNetworkAddr0", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (addr->type != KEX_NETADDR_IPV4 || mask->type != KEX_NETADDR_IPV4) {
    KEX_LOG(KEX_LOG_ERROR, "DisNetUtil_MakeNetworkAddr0", "Supported IPv4 only.");
    return -1;
  }
  TNetAddr network{};
  network.type = KEX_NETADDR_IPV4;
  for (int i = 0; i < 4; ++i) network.address[i] = addr->address[i] & mask->address[i];
  *out = network;
  return KEX_E_OK;
}

int32_t DisNetUtil_MakeNetworkAddr1(const TNetAddr* addr, const TNetAddr* mask, TNetAddr* out) {
  TNetAddr a{}, m{};
  if (TNetAddr_GetAddr(addr, &a) != KEX_E_OK || TNetAddr_GetAddr(mask, &m) != KEX_E_OK) return KEX_E_INVAL;
  return DisNetUtil_MakeNetworkAddr0(&a, &m, out);
}

KEX_RESULT DisNetUtil_MakeNetworkAddrPrefix0(const TNetAddr* mask, int32_t* prefix) {
  if (mask == nullptr || prefix == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisNetUtil_MakeNetworkAddrPrefix0", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (mask->type == KEX_NETADDR_IPV6) return KEX_E_NOTSUPPORTED;
  if (mask->type != KEX_NETADDR_IPV4) {
    KEX_LOG(KEX_LOG_WARN, "DisNetUtil_MakeNetworkAddrPrefix0", "invalid address type.");
    return KEX_E_INVAL;
  }
  int32_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      if ((mask->address[i] >> bit & 1) == 0) {
        *prefix = bits;
        return KEX_E_OK;
      }
      ++bits;
    }
  }
  *prefix = bits;
  return KEX_E_OK;
}

KEX_RESULT DisNetUtil_MakeNetworkAddrPrefix1(const TNetAddr* mask, int32_t* prefix) {
  TNetAddr copy{};
  if (TNetAddr_GetAddr(mask, &copy) != KEX_E_OK) return KEX_E_INVAL;
  return DisNetUtil_MakeNetworkAddrPrefix0(&copy, prefix);
}

KEX_RESULT DisNetUtil_IsInNetSegument0(const TNetAddr* network, const TNetAddr* mask,
                                       const TNetAddr* addr, bool* inSegment) {
  uint32_t net = 0, m = 0, a = 0;
  if (inSegment == nullptr || DisNetUtil_NetAddrToValue0(network, &net) != KEX_E_OK ||
      DisNetUtil_NetAddrToValue0(mask, &m) != KEX_E_OK || DisNetUtil_NetAddrToValue0(addr, &a) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisNetUtil_IsInNetSegument0", "DisNetUtil_NetAddrToValue0");
    return KEX_E_GENERIC;
  }
  *inSegment = (a & m) == net;
  return KEX_E_OK;
}
