// SSDP messages: a search answer or a NOTIFY read as an HTTP response.
#include <cstddef>
#include <cstdint>

#include "dis/proto/ssdp_response.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > 65507) return 0;  // the largest UDP payload
  TNetAddr sender{};
  sender.type = KEX_NETADDR_IPV4;
  TSsdpResponse response{};
  if (TSsdpResponse_Initialize(&response, data, size, 1900, &sender) == KEX_E_OK) TSsdpResponse_Finalize(&response);
  return 0;
}
