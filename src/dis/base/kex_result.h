// Result codes of the Discovery library and their printable names.
// Zero is success; every failure is negative.
#pragma once

#include <cstdint>

typedef int32_t KEX_RESULT;

enum : int32_t {
  KEX_E_OK = 0,
  KEX_E_GENERIC = -1,
  KEX_E_WOULDBLOCK = -2,
  KEX_E_IOSLEEP = -3,
  KEX_E_TIMEDOUT = -4,
  KEX_E_NOTFOUND = -5,
  KEX_E_NOMEM = -6,
  KEX_E_STRPIPE = -7,
  KEX_E_INVAL = -8,
  KEX_E_EOF = -9,
  KEX_E_NOTSUPPORTED = -10,
  KEX_E_FOUND = -11,
  KEX_E_EXCEPTION = -12,
  KEX_E_ILLSTAT = -13,
  KEX_E_IGNORED = -14,
  KEX_E_ABORT = -15,
};

// The code's name ("KEX_E_OK", ...), "KEX_E_<Unknown>" outside the set; never null.
const char* Kex_ErrorCodeName(int32_t code);

// Name of an enumerator for the name functions of state and event enumerations:
// names[value] when 0 <= value < count, otherwise `unknown` ("PREFIX_<Unknown>").
const char* Kex_EnumName(const char* const* names, int32_t count, int32_t value,
                         const char* unknown);
