// Printable names of the result codes.
#include "dis/base/kex_result.h"

const char* Kex_ErrorCodeName(int32_t code) {
  static const char* const kNames[] = {
      "KEX_E_OK",       "KEX_E_GENERIC",  "KEX_E_WOULDBLOCK",   "KEX_E_IOSLEEP",
      "KEX_E_TIMEDOUT", "KEX_E_NOTFOUND", "KEX_E_NOMEM",        "KEX_E_STRPIPE",
      "KEX_E_INVAL",    "KEX_E_EOF",      "KEX_E_NOTSUPPORTED", "KEX_E_FOUND",
      "KEX_E_EXCEPTION", "KEX_E_ILLSTAT", "KEX_E_IGNORED",      "KEX_E_ABORT",
  };
  if (code > 0 || code < KEX_E_ABORT) return "KEX_E_<Unknown>";
  return kNames[-code];
}

const char* Kex_EnumName(const char* const* names, int32_t count, int32_t value,
                         const char* unknown) {
  if (names == nullptr || value < 0 || value >= count || names[value] == nullptr) return unknown;
  return names[value];
}
