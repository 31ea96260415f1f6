// DisXmlText: a strict UTF-8 decoder (the Unicode "maximal subpart" rule for
// ill-formed input) with the XML 1.0 Char production on top.
#include "dis/core/xml_text.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

constexpr uint32_t kBad = 0xFFFFFFFFu;

// Decodes one character at bytes[0..length). Returns its code point and sets
// *used to its byte count; on ill-formed input returns kBad with *used set to
// the length of the maximal ill-formed subpart (at least 1).
uint32_t DecodeOne(const uint8_t* s, int32_t length, int32_t* used) {
  const uint8_t lead = s[0];
  *used = 1;
  if (lead < 0x80) return lead;
  int32_t need = 0;
  uint32_t cp = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07u;
    if (lead == 0xF0) lo = 0x90;  // no overlong forms
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return kBad;
  }
  for (int32_t i = 1; i <= need; ++i) {
    if (i >= length) return kBad;  // truncated: the bytes taken so far are one subpart
    const uint8_t b = s[i];
    const uint8_t min = i == 1 ? lo : 0x80;
    const uint8_t max = i == 1 ? hi : 0xBF;
    if (b < min || b > max) return kBad;
    cp = (cp << 6) | (b & 0x3Fu);
    *used = i + 1;
  }
  return cp;
}

bool IsXmlChar(uint32_t cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  if (cp <= 0xD7FF) return true;
  if (cp < 0xE000) return false;
  if (cp <= 0xFFFD) return true;
  return cp >= 0x10000 && cp <= 0x10FFFF;
}

// Prefix length of valid characters; `xmlOnly` also requires XML characters.
int32_t ValidPrefix(const char* bytes, int32_t length, bool xmlOnly) {
  if (bytes == nullptr || length <= 0) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(bytes);
  int32_t at = 0;
  while (at < length) {
    if (s[at] >= 0x20 && s[at] < 0x80) {  // the common case: printable ASCII
      ++at;
      continue;
    }
    int32_t used = 0;
    const uint32_t cp = DecodeOne(s + at, length - at, &used);
    if (cp == kBad || (xmlOnly && !IsXmlChar(cp))) break;
    at += used;
  }
  return at;
}

}  // namespace

int32_t DisXmlText_Utf8Length(const char* bytes, int32_t length) { return ValidPrefix(bytes, length, false); }

int32_t DisXmlText_CleanLength(const char* bytes, int32_t length) { return ValidPrefix(bytes, length, true); }

TString* DisXmlText_NewSanitized(const char* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return String_NewSS("", 0);
  // Worst case: every byte becomes the three bytes of U+FFFD.
  if (length > (INT32_MAX - 1) / 3) {
    KEX_LOG(KEX_LOG_WARN, "DisXmlText_NewSanitized", "text too long; length=[%d]", length);
    return nullptr;
  }
  auto* out = static_cast<char*>(std::malloc(static_cast<size_t>(length) * 3 + 1));
  if (out == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisXmlText_NewSanitized", "memory shortage.");
    return nullptr;
  }
  const auto* s = reinterpret_cast<const uint8_t*>(bytes);
  int32_t at = 0;
  int32_t put = 0;
  while (at < length) {
    int32_t used = 0;
    const uint32_t cp = DecodeOne(s + at, length - at, &used);
    if (cp == kBad || !IsXmlChar(cp)) {
      out[put++] = static_cast<char>(0xEF);
      out[put++] = static_cast<char>(0xBF);
      out[put++] = static_cast<char>(0xBD);
    } else {
      for (int32_t i = 0; i < used; ++i) out[put++] = bytes[at + i];
    }
    at += used;
  }
  TString* result = String_NewSS(out, put);
  std::free(out);
  if (result == nullptr) KEX_LOG(KEX_LOG_ERROR, "DisXmlText_NewSanitized", "String_NewSS");
  return result;
}
