// TI18NString over ICU converters: bytes in a named charset -> UTF-16 -> UTF-8.
#include "dis/base/i18n_string.h"

#include <unicode/ucnv.h>

#include <cstdlib>

#include "dis/base/charset_detector.h"
#include "dis/base/kex_log.h"

namespace {
struct ConverterCloser {
  UConverter* cnv;
  ~ConverterCloser() { if (cnv != nullptr) ucnv_close(cnv); }
};
}  // namespace

bool TI18NString_Initialize(TI18NString* self, const char* bytes, int32_t length, const char* charset) {
  if (self == nullptr || bytes == nullptr || length <= 0) {
    KEX_LOG(KEX_LOG_WARN, "TI18NString_Initialize", "invalid data");
    return false;
  }
  if (charset == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TI18NString_Initialize", "invalid character set.");
    return false;
  }
  self->units = nullptr;
  self->byteSize = 0;
  self->length = 0;
  UErrorCode status = U_ZERO_ERROR;
  ConverterCloser cnv{ucnv_open(charset, &status)};
  if (U_FAILURE(status) || cnv.cnv == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TI18NString_Initialize", "ucnv_open(%s):%s", charset, u_errorName(status));
    return false;
  }
  // One code unit per minimum-width character, two where that width can hold a
  // character outside the Basic Multilingual Plane (UTF-32: a surrogate pair
  // per four bytes), plus the terminator.
  int32_t minBytes = ucnv_getMinCharSize(cnv.cnv);
  if (minBytes < 1) minBytes = 1;
  int32_t capacity = length / minBytes * (minBytes >= 4 ? 2 : 1) + 1;
  auto* units = static_cast<UChar*>(std::calloc(static_cast<size_t>(capacity), sizeof(UChar)));
  if (units == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TI18NString_Initialize", "memory shortage.");
    return false;
  }
  UChar* target = units;
  const char* source = bytes;
  ucnv_toUnicode(cnv.cnv, &target, units + capacity, &source, bytes + length, nullptr, true, &status);
  if (U_FAILURE(status)) {
    KEX_LOG(KEX_LOG_ERROR, "TI18NString_Initialize", "ucnv_toUnicode:%s", u_errorName(status));
    std::free(units);
    return false;
  }
  self->units = units;
  self->byteSize = capacity * static_cast<int32_t>(sizeof(UChar));
  self->length = static_cast<int32_t>(target - units);
  return true;
}

TI18NString* I18NString_New(const char* bytes, int32_t length, const char* charset) {
  auto* self = static_cast<TI18NString*>(std::calloc(1, sizeof(TI18NString)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "I18NString_New", "memory shortage.");
    return nullptr;
  }
  if (!TI18NString_Initialize(self, bytes, length, charset)) {
    KEX_LOG(KEX_LOG_ERROR, "I18NString_New", "TI18NString_Initialize");
    std::free(self);
    return nullptr;
  }
  return self;
}

void TI18NString_Finalize(TI18NString* self) {
  if (self == nullptr) return;
  std::free(self->units);
  self->units = nullptr;
  self->byteSize = 0;
  self->length = 0;
}

void TI18NString_Delete(TI18NString* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TI18NString_Delete", "Invalid argument.");
    return;
  }
  TI18NString_Finalize(self);
  std::free(self);
}

TString* TI18NString_MakeString(const TI18NString* self) {
  if (self == nullptr || (self->units == nullptr && self->length > 0)) {
    KEX_LOG(KEX_LOG_WARN, "TI18NString_MakeString", "Invalid argument.");
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  ConverterCloser cnv{ucnv_open("utf-8", &status)};
  if (U_FAILURE(status) || cnv.cnv == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TI18NString_MakeString", "ucnv_open(%s):%s", "utf-8", u_errorName(status));
    return nullptr;
  }
  int32_t capacity = ucnv_getMaxCharSize(cnv.cnv) * self->length + 1;
  auto* out = static_cast<char*>(std::calloc(static_cast<size_t>(capacity), 1));
  if (out == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TI18NString_MakeString", "memory shortage.");
    return nullptr;
  }
  char* target = out;
  const UChar* source = self->units;
  ucnv_fromUnicode(cnv.cnv, &target, out + capacity, &source, self->units + self->length, nullptr,
                   true, &status);
  TString* result = nullptr;
  if (U_FAILURE(status)) {
    KEX_LOG(KEX_LOG_ERROR, "TI18NString_MakeString", "ucnv_fromUnicode:%s", u_errorName(status));
  } else {
    result = String_NewSS(out, static_cast<int32_t>(target - out));
    if (result == nullptr) KEX_LOG(KEX_LOG_ERROR, "TI18NString_MakeString", "String_NewSS");
  }
  std::free(out);
  return result;
}

TString* I18NString_ToUtf8(TCharsetDetector* detector, const char* bytes, int32_t length) {
  const char* charset = nullptr;
  const char* language = nullptr;
  if (TCharsetDetector_Determine(detector, bytes, length, &charset, &language) != KEX_E_OK) return nullptr;
  TI18NString* wide = I18NString_New(bytes, length, charset);
  if (wide == nullptr) return nullptr;
  TString* utf8 = TI18NString_MakeString(wide);
  TI18NString_Delete(wide);
  return utf8;
}
