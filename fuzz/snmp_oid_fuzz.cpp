// SNMP identifiers from a text (a file, a caller): only plain numbers may reach
// Net-SNMP's read_objid, and what parses prints back to the same numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dis/base/peer_init.h"
#include "dis/proto/snmp_oid.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static const bool started = fuzz::StartPlatformQuietly();
  if (!started || size > 4096) return 0;
  // An exact-size copy: a read past its end is a finding.
  char* text = new char[size];
  memcpy(text, data, size);
  TSnmpOid* oid = SnmpOid_NewSS(text, static_cast<int32_t>(size));
  delete[] text;
  if (oid == nullptr) return 0;
  TSnmpOid again;
  if (!TSnmpOid_InitializeSubIds(&again, oid->subIds, oid->count)) __builtin_trap();
  TSnmpOid* parsed = SnmpOid_NewTS(again.text);
  if (parsed == nullptr || parsed->count != oid->count ||
      memcmp(parsed->subIds, oid->subIds, sizeof(uint32_t) * static_cast<size_t>(oid->count)) != 0)
    __builtin_trap();
  TSnmpOid_Delete(parsed);
  TSnmpOid_Finalize(&again);
  TSnmpOid_Delete(oid);
  return 0;
}
