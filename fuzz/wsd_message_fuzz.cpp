// WS-Discovery messages: the reader on any datagram or metadata body.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dis/proto/wsd_message.h"
#include "fuzz_util.h"

namespace {

void OnEndpoint(const TWsdEndpoint* e, void*) {
  if (std::strlen(e->address) >= KEX_WSD_TEXT_MAX || std::strlen(e->types) >= KEX_WSD_TEXT_MAX ||
      std::strlen(e->xaddrs) >= KEX_WSD_TEXT_MAX) {
    __builtin_trap();  // every text is bounded
  }
}

void OnField(const char* name, const char* value, void*) {
  if (name == nullptr || std::strlen(value) >= KEX_WSD_TEXT_MAX) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > KEX_WSD_MESSAGE_MAX) return 0;
  int32_t kind = 0;
  WsdMessage_Read(data, static_cast<int32_t>(size), &kind, OnEndpoint, OnField, nullptr);
  return 0;
}
