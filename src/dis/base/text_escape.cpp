// Escaping of unsafe code points and malformed UTF-8 for terminals and logs.
#include "dis/base/text_escape.h"

#include <cstdio>

size_t kexUtf8SequenceLength(const unsigned char* b, size_t n) {
  if (n == 0) return 0;
  const unsigned char c = b[0];
  if (c < 0x80) return 1;
  const size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
  if (len == 0 || len > n) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((b[k] & 0xc0) != 0x80) return 0;
  if (len == 3 && ((c == 0xe0 && b[1] < 0xa0) || (c == 0xed && b[1] > 0x9f))) return 0;
  if (len == 4 && ((c == 0xf0 && b[1] < 0x90) || (c == 0xf4 && b[1] > 0x8f))) return 0;
  return len;
}

bool kexIsUnsafeCodePoint(uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x061c || cp == 0x200e || cp == 0x200f ||
         (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

uint32_t kexUtf8CodePoint(const unsigned char* b, size_t len) {
  if (len == 1) return b[0];
  uint32_t cp = b[0] & (0xff >> (len + 1));
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (b[k] & 0x3f);
  return cp;
}

namespace {

void AppendEscape(std::string* out, uint32_t value) {
  char text[16];
  const int n = value <= 0xff ? std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(value))
                              : std::snprintf(text, sizeof text, "\\u{%04x}", static_cast<unsigned>(value));
  if (n > 0) out->append(text, static_cast<size_t>(n));
}

}  // namespace

void kexAppendEscapedText(std::string* out, const char* text, size_t length, bool keepTab) {
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < length;) {
    const size_t len = kexUtf8SequenceLength(b + i, length - i);
    if (len == 0) {
      AppendEscape(out, b[i]);
      ++i;
      continue;
    }
    const uint32_t cp = kexUtf8CodePoint(b + i, len);
    if (kexIsUnsafeCodePoint(cp) && !(keepTab && cp == '\t'))
      AppendEscape(out, cp);
    else
      out->append(text + i, len);
    i += len;
  }
}
