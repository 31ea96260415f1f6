// Address and MAC texts: any text parsed as an IPv4 or IPv6 address; what parses
// prints and parses back to the same address. Six bytes print as a MAC text of
// the fixed form.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dis/base/mac_addr.h"
#include "dis/base/net_addr.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > 4096) return 0;
  if (size >= 6) {
    char mac[KEX_MACADDR_TEXT_SIZE];
    const int32_t n = MacAddr_WriteText(data, mac);
    if (n < 0 || static_cast<size_t>(n) != strlen(mac)) __builtin_trap();
  }
  char* text = new char[size];  // exact size: a read past the end is a finding
  memcpy(text, data, size);
  TNetAddr* addr = NetAddr_NewSS(text, static_cast<int32_t>(size));
  delete[] text;
  if (addr == nullptr) return 0;
  char printed[KEX_NETADDR_TEXT_SIZE];
  const int32_t n = TNetAddr_WriteText(addr, printed);
  if (n <= 0) __builtin_trap();
  TNetAddr back{};
  if (!kex_net_parse_ipaddr(printed, n, &back) || TNetAddr_IsEqualIP(addr, &back) != 1) __builtin_trap();
  TNetAddr_Delete(addr);
  return 0;
}
