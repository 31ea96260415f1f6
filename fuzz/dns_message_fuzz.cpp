// DNS messages of mDNS/DNS-SD: the reader, the name helpers and the TXT walk on
// any datagram.
#include <cstddef>
#include <cstdint>

#include "dis/proto/dns_message.h"
#include "fuzz_util.h"

namespace {

int32_t OnRecord(const TDnsRecord* r, void*) {
  char text[KEX_DNS_NAME_MAX + 1];
  const int32_t labels = TDnsName_LabelCount(&r->owner);
  if (labels < 0) __builtin_trap();  // the library hands out well-formed names only
  TDnsName_Text(&r->owner, 0, text, sizeof text);
  TDnsName_Text(&r->target, 1, text, sizeof text);
  int32_t len = 0;
  if (TDnsName_Label(&r->target, 0, &len) != nullptr && (len < 1 || len > KEX_DNS_LABEL_MAX)) __builtin_trap();
  DnsTxt_Iterate(r->rdata, r->rdlength, [](const uint8_t* t, int32_t n, void*) {
    if (n < 0 || n > 255 || (n > 0 && t == nullptr)) __builtin_trap();
  }, nullptr);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > KEX_DNS_MESSAGE_MAX) return 0;
  DnsMessage_Read(data, static_cast<int32_t>(size), nullptr, OnRecord, nullptr);
  return 0;
}
