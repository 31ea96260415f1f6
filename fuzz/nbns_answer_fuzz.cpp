// NBNS node status answers: the name table parser on any datagram.
#include <cstddef>
#include <cstdint>

#include "dis/proto/nbns_datagram.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > 1024) return 0;  // the engine receives at most 1024 bytes
  TNbnsAnswer answer;
  if (NbnsMessage_ParseAnswer(data, size, &answer) && (answer.workgroup.size() > 15 || answer.hostName.size() > 15))
    __builtin_trap();  // a name is at most 15 bytes
  return 0;
}
