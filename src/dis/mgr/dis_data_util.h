// Helpers shared by the data record kinds: allocation, MAC and string equality,
// string copies. Not part of the records' public interface.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/net_addr.h"
#include "dis/base/string_list.h"
#include "dis/base/tstring.h"

// A zero-filled record, or null with FATAL "Memory shortage." under `function`.
template <typename T>
T* DisData_Alloc(const char* function) {
  T* p = static_cast<T*>(std::calloc(1, sizeof(T)));
  if (p == nullptr) KEX_LOG(KEX_LOG_FATAL, function, "Memory shortage.");
  return p;
}

inline bool DisData_MacEqual(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 6) == 0; }

// Equal texts (two absent strings are equal; absent and present are not).
inline bool DisData_StringEqual(const TString* a, const TString* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->length == b->length && std::memcmp(a->data, b->data, static_cast<size_t>(a->length)) == 0;
}

inline bool DisData_IpEqual(const TNetAddr* a, const TNetAddr* b) { return TNetAddr_IsEqualIP(a, b) == 1; }

// A copy of a string (absent gives the empty string); null with ERROR
// "String_NewTS" under `function` on failure.
TString* DisData_CopyString(const TString* src, const char* function);
// Frees a string slot and clears it.
void DisData_FreeString(TString** slot);

// Appends a string made of exactly these bytes; KEX_E_OK / KEX_E_INVAL / KEX_E_GENERIC.
int32_t DisData_AppendItem(TStringList* list, const char* bytes, int32_t length, const char* function);
// Copies every string of src to the end of dst in order; false (dst emptied) on failure.
bool DisData_CopyStringList(TStringList* dst, const TStringList* src, const char* function);
