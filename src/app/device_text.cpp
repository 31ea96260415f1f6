// Device texts: UTF-8 checks, the escaped terminal form and the record form
// (charset conversion through the Discovery library's detector and ICU).
#include "app/device_text.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "dis/base/charset_detector.h"
#include "dis/base/i18n_string.h"
#include "dis/base/tstring.h"

namespace vela {
namespace {

// Bytes of the well-formed UTF-8 sequence at B[0..N), or 0 when it is not one.
size_t Utf8SequenceLength(const unsigned char* b, size_t n) {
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

// Converted input is bounded before detection: the record keeps 256 bytes, and
// no charset needs more than four bytes per character.
constexpr size_t kConvertMaxBytes = kDeviceTextMaxBytes * 4;
// ICU's detector wants material: short texts are repeated up to this size.
constexpr size_t kDetectMinBytes = 256;

struct DetectorDeleter {
  void operator()(TCharsetDetector* d) const { TCharsetDetector_Delete(d); }
};

// Non-UTF-8 bytes converted to UTF-8 by the detected charset; false when
// detection or conversion fails.
bool ConvertToUtf8(std::string_view bytes, std::string* out) {
  // A detector per conversion: texts that need one are rare, and no detector
  // then outlives ICU's clean-up at platform shutdown or crosses threads.
  std::unique_ptr<TCharsetDetector, DetectorDeleter> detector(CharsetDetector_New());
  if (detector == nullptr || bytes.empty()) return false;
  std::string sample(bytes);
  while (sample.size() < kDetectMinBytes) sample.append(bytes);
  const char* charset = nullptr;
  const char* language = nullptr;
  if (TCharsetDetector_Determine(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &charset,
                                 &language) != KEX_E_OK ||
      charset == nullptr) {
    return false;
  }
  TI18NString* wide = I18NString_New(bytes.data(), static_cast<int32_t>(bytes.size()), charset);
  if (wide == nullptr) return false;
  TString* utf8 = TI18NString_MakeString(wide);
  TI18NString_Delete(wide);
  if (utf8 == nullptr) return false;
  out->assign(utf8->data, static_cast<size_t>(utf8->length));
  TString_Delete(utf8);
  return IsValidUtf8(*out);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = Utf8SequenceLength(b + i, bytes.size() - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string SafeDeviceText(const char* bytes, size_t length, size_t limit) {
  std::string out;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  const size_t n = length < limit ? length : limit;
  for (size_t i = 0; i < n;) {
    const unsigned char c = b[i];
    const size_t len = c < 0x20 || c == 0x7f ? 0 : Utf8SequenceLength(b + i, n - i);
    if (len == 0) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
      ++i;
      continue;
    }
    out.append(reinterpret_cast<const char*>(b + i), len);
    i += len;
  }
  if (length > limit) out += "...";
  return out;
}

std::string DeviceRecordText(std::string_view bytes) {
  std::string text;
  if (IsValidUtf8(bytes)) {
    text.assign(bytes.substr(0, kConvertMaxBytes));
  } else {
    const std::string_view head = bytes.substr(0, kConvertMaxBytes);
    if (!ConvertToUtf8(head, &text)) text = SafeDeviceText(head.data(), head.size(), head.size());
  }
  // Control characters become spaces; the text is then cut on a character
  // boundary (a sequence cut by the input bound above is dropped here too).
  std::string out;
  out.reserve(text.size() < kDeviceTextMaxBytes ? text.size() : kDeviceTextMaxBytes);
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const size_t len = Utf8SequenceLength(b + i, text.size() - i);
    if (len == 0 || out.size() + len > kDeviceTextMaxBytes) break;
    if (len == 1 && (b[i] < 0x20 || b[i] == 0x7f))
      out += ' ';
    else
      out.append(text, i, len);
    i += len;
  }
  return out;
}

}  // namespace vela
