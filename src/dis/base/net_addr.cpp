// TNetAddr: copies, equality, the text form and the IPv4 / IPv6 text parser.
#include "dis/base/net_addr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "dis/base/kex_log.h"

namespace {

bool ValidType(int32_t type) { return type == KEX_NETADDR_IPV4 || type == KEX_NETADDR_IPV6; }

bool IsDecimalOrDot(char c) { return (c >= '0' && c <= '9') || c == '.'; }

bool IsHexOrColon(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':';
}

// Index of `c` in text[from, length), or -1.
int32_t FindChar(const char* text, int32_t from, int32_t length, char c) {
  for (int32_t i = from; i < length; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

bool ParseIpv4(const char* text, int32_t length, TNetAddr* out) {
  TNetAddr addr{};
  addr.type = KEX_NETADDR_IPV4;
  int32_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    int32_t dot = FindChar(text, pos, length, '.');
    if (dot < 0) return false;
    addr.address[i] = static_cast<uint8_t>(String_ToIntSS(text + pos, dot - pos) & 0xff);
    pos = dot + 1;
  }
  if (length - pos < 1) return false;
  addr.address[3] = static_cast<uint8_t>(String_ToIntSS(text + pos, length - pos) & 0xff);
  *out = addr;
  return true;
}

bool ParseIpv6(const char* text, int32_t length, TNetAddr* out) {
  if (length >= 2 && text[0] == '[' && text[length - 1] == ']') {
    ++text;
    length -= 2;
  }
  for (int32_t i = 0; i < length; ++i) {
    if (!IsHexOrColon(text[i])) return false;
  }
  uint16_t groups[8] = {};
  int32_t stored = 0;
  int32_t gap = -1;
  int32_t limit = 8;
  int32_t pos = 0;
  while (stored < limit) {
    int32_t colon = FindChar(text, pos, length, ':');
    if (colon < 0) {  // last group
      groups[stored++] = static_cast<uint16_t>(String_ToHexIntSS(text + pos, length - pos) & 0xffff);
      break;
    }
    if (colon == pos) {
      gap = stored;
      --limit;
    } else {
      groups[stored++] = static_cast<uint16_t>(String_ToHexIntSS(text + pos, colon - pos) & 0xffff);
    }
    pos = colon + 1;
  }
  if (stored != 8) {
    if (gap < 0 || stored == 0) return false;
    // Groups read after the gap move to the end; the ones between become zero.
    int32_t tail = stored - gap;
    uint16_t full[8] = {};
    for (int32_t i = 0; i < gap; ++i) full[i] = groups[i];
    for (int32_t i = 0; i < tail; ++i) full[8 - tail + i] = groups[gap + i];
    memcpy(groups, full, sizeof groups);
  }
  TNetAddr addr{};
  addr.type = KEX_NETADDR_IPV6;
  for (int i = 0; i < 8; ++i) {
    addr.address[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
    addr.address[2 * i + 1] = static_cast<uint8_t>(groups[i] & 0xff);
  }
  *out = addr;
  return true;
}

bool SameAddress(const TNetAddr* a, const TNetAddr* b) {
  if (a->type != b->type || !ValidType(a->type)) return false;
  size_t n = a->type == KEX_NETADDR_IPV4 ? 4 : 16;
  return memcmp(a->address, b->address, n) == 0;
}

TNetAddr* AllocCopy(const TNetAddr* src, const char* function) {
  TNetAddr* addr = static_cast<TNetAddr*>(calloc(1, sizeof(TNetAddr)));
  if (addr == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, function, "memory shortage.");
    return nullptr;
  }
  if (!TNetAddr_Initialize(addr, src)) {
    KEX_LOG(KEX_LOG_ERROR, function, "Initialization failed.");
    free(addr);
    return nullptr;
  }
  return addr;
}

}  // namespace

bool TNetAddr_Initialize(TNetAddr* addr, const TNetAddr* src) {
  if (addr == nullptr || src == nullptr || !ValidType(src->type)) {
    KEX_LOG(KEX_LOG_WARN, "TNetAddr_Initialize", "Invalid IP address.");
    return false;
  }
  *addr = *src;
  return true;
}

TNetAddr* NetAddr_New(const TNetAddr* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "NetAddr_New", "Invalid argument.");
    return nullptr;
  }
  return AllocCopy(src, "NetAddr_New");
}

TNetAddr* NetAddr_NewCP(const TNetAddr* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "NetAddr_NewCP", "Invalid argument.");
    return nullptr;
  }
  return AllocCopy(src, "NetAddr_NewCP");
}

TNetAddr* NetAddr_NewSS(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) {
    KEX_LOG(KEX_LOG_WARN, "NetAddr_NewSS", "Invalid argument.");
    return nullptr;
  }
  TNetAddr parsed{};
  if (!kex_net_parse_ipaddr(text, length, &parsed)) {
    KEX_LOG(KEX_LOG_ERROR, "NetAddr_NewSS", "kex_net_parse_ipaddr");
    return nullptr;
  }
  return AllocCopy(&parsed, "NetAddr_NewSS");
}

TNetAddr* NetAddr_NewCS(const char* text) {
  return NetAddr_NewSS(text, text != nullptr ? static_cast<int32_t>(strlen(text)) : 0);
}

void TNetAddr_Delete(TNetAddr* addr) {
  if (addr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetAddr_Delete", "Invalid argument.");
    return;
  }
  free(addr);
}

int32_t TNetAddr_IsEqualIP(const TNetAddr* a, const TNetAddr* b) {
  if (a == nullptr || b == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TNetAddr_IsEqualIP", "Invalid argument.");
    return 0;
  }
  return SameAddress(a, b) ? 1 : 0;
}

int32_t TNetAddr_IsEqual(const TNetAddr* a, const TNetAddr* b) {
  if (a == nullptr || b == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetAddr_IsEqual", "Invalid argument.");
    return 0;
  }
  return SameAddress(a, b) ? 1 : 0;
}

int32_t TNetAddr_WriteText(const TNetAddr* addr, char (&text)[KEX_NETADDR_TEXT_SIZE]) {
  text[0] = '\0';
  if (addr == nullptr || !ValidType(addr->type)) return -1;
  const uint8_t* b = addr->address;
  if (addr->type == KEX_NETADDR_IPV4) {
    return snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  }
  int n = 0;
  for (int i = 0; i < 16; ++i) {
    n += snprintf(text + n, sizeof text - static_cast<size_t>(n), (i % 2 == 1 && i < 15) ? "%02x:" : "%02x", b[i]);
  }
  return n;
}

TString* TNetAddr_MakeString(const TNetAddr* addr) {
  char text[KEX_NETADDR_TEXT_SIZE];
  if (TNetAddr_WriteText(addr, text) < 0) {
    KEX_LOG(KEX_LOG_WARN, "TNetAddr_MakeString", "Invalid IP address type.");
    return nullptr;
  }
  return String_NewCS(text);
}

KEX_RESULT TNetAddr_GetAddr(const TNetAddr* addr, TNetAddr* destination) {
  if (addr == nullptr || destination == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetAddr_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  memcpy(destination, addr, sizeof(TNetAddr));
  return KEX_E_OK;
}

bool kex_net_parse_ipaddr(const char* text, int32_t length, TNetAddr* out) {
  if (text == nullptr || length < 0 || out == nullptr) return false;
  bool ipv4 = true;
  for (int32_t i = 0; i < length && ipv4; ++i) ipv4 = IsDecimalOrDot(text[i]);
  return ipv4 ? ParseIpv4(text, length, out) : ParseIpv6(text, length, out);
}

// Addresses are copied byte for byte (TNetAddr_GetAddr and every record holding one).
static_assert(std::is_trivially_copyable_v<TNetAddr>, "TNetAddr is copied with memcpy");
