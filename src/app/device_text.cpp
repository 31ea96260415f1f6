// Device texts: UTF-8 checks, the escaped terminal form and the record form
// (charset conversion through the Discovery library's detector and ICU).
#include "app/device_text.h"

#include <cstring>
#include <memory>

#include "dis/base/charset_detector.h"
#include "dis/base/i18n_string.h"
#include "dis/base/text_escape.h"
#include "dis/base/tstring.h"

namespace vela {
namespace {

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
    const size_t len = kexUtf8SequenceLength(b + i, bytes.size() - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string SafeDeviceText(const char* bytes, size_t length, size_t limit) {
  std::string out;
  kexAppendEscapedText(&out, bytes, length < limit ? length : limit, false);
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
  // Control characters (C0, DEL, C1) and bidi marks become spaces; the text is
  // then cut on a character boundary (a sequence cut by the input bound above
  // is dropped here too).
  std::string out;
  out.reserve(text.size() < kDeviceTextMaxBytes ? text.size() : kDeviceTextMaxBytes);
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const size_t len = kexUtf8SequenceLength(b + i, text.size() - i);
    if (len == 0 || out.size() + len > kDeviceTextMaxBytes) break;
    if (kexIsUnsafeCodePoint(kexUtf8CodePoint(b + i, len)))
      out += ' ';
    else
      out.append(text, i, len);
    i += len;
  }
  return out;
}

}  // namespace vela
