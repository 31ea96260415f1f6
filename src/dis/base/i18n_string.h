// TI18NString: device text converted from a named charset to UTF-16 (ICU
// converters), and from there to a UTF-8 TString.
#pragma once

#include <cstdint>

#include <unicode/umachine.h>

#include "dis/base/tstring.h"

struct TI18NString {
  UChar* units;      // owned UTF-16 code units
  int32_t byteSize;  // size of `units` in bytes
  int32_t length;    // code units held
};

// Converts `length` bytes in `charset` to UTF-16. Null on failure (logged): no
// bytes or a non-positive length ("invalid data"), no charset ("invalid character
// set."), an unknown charset ("ucnv_open(%s):%s"), a conversion error.
TI18NString* I18NString_New(const char* bytes, int32_t length, const char* charset);
bool TI18NString_Initialize(TI18NString* self, const char* bytes, int32_t length, const char* charset);
void TI18NString_Finalize(TI18NString* self);
void TI18NString_Delete(TI18NString* self);
// New UTF-8 TString of the text, or null (logged).
TString* TI18NString_MakeString(const TI18NString* self);

// The three steps for a device text: detect, convert, make UTF-8. Null when any
// step fails (no fallback charset, no partial result).
struct TCharsetDetector;
TString* I18NString_ToUtf8(TCharsetDetector* detector, const char* bytes, int32_t length);
