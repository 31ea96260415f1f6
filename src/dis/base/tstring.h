// TString: the library's heap-owned byte string (always zero-terminated), and the
// small text helpers built on it (trimming, decimal and hexadecimal conversion,
// the string hash used by the hash-indexed maps).
#pragma once

#include <cstdint>

struct TString {
  char* data;      // owned; length + 1 bytes, data[length] == 0
  int32_t length;  // bytes, excluding the terminator
};

// Fills a caller-owned record with a copy of `bytes` (or `length` zero bytes when
// `bytes` is null). False (FATAL logged) on allocation failure; nothing is held then.
bool TString_Initialize(TString* str, const char* bytes, int32_t length);
// Releases the data of a caller-owned record (the record itself is not freed).
void TString_Finalize(TString* str);

// Allocating constructors; null on failure (logged).
TString* String_NewSS(const char* bytes, int32_t length);
TString* String_NewCS(const char* text);          // null text gives ""
TString* String_NewTS(const TString* src);        // copy up to the first zero byte; null gives ""
TString* FixedString_NewCS(const char* text);
TString* FixedString_NewTS(const TString* src);
TString* FixedString_NewFS(const TString* src);
// Frees data and record; null logs WARN.
void TString_Delete(TString* str);

// Replace the content; on allocation failure the old content stays and false is returned.
bool TString_SetSS(TString* str, const char* bytes, int32_t length);
bool TString_SetCS(TString* str, const char* text);
bool String_SetSS(TString* str, const char* bytes, int32_t length);

// Append; false on allocation failure (content unchanged).
bool TString_AppendSS(TString* str, const char* bytes, int32_t count);
bool TString_AppendCS(TString* str, const char* text);
bool TString_AppendInt(TString* str, int32_t value);  // "%d"

// True when the first `count` bytes of str->data equal `bytes` (the string's own
// length is not consulted; the terminator takes part in the compare).
bool TString_HasPrefixSS(const TString* str, const char* bytes, int32_t count);
bool TString_HasPrefixTS(const TString* str, const TString* prefix);
// strncasecmp of the first strlen(text) bytes: 0 when equal (ASCII case ignored).
int32_t TString_HasPrefixNoCaseCS(const TString* str, const char* text);

// Hash over the bytes up to the first zero; result in 0 .. 516595002.
int32_t TString_Hash(const TString* str);
// The same hash over a raw byte range (stops at a zero byte as well).
int32_t String_HashSS(const char* bytes, int32_t length);

// Moves *bytes past leading bytes 1..32 and shortens *length by trailing bytes
// 1..32; a zero byte stops both scans.
void String_TrimSS(const char** bytes, int32_t* length);
// Trim, then C-library decimal / hexadecimal conversion (no digits give 0);
// 2147483647 when the temporary copy cannot be made.
int32_t String_ToIntSS(const char* bytes, int32_t length);
int32_t String_ToHexIntSS(const char* bytes, int32_t length);
// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other byte.
int String_HexDigitValue(char c);
