// Charset detection and conversion of device texts (page titles, names): ICU's
// detector picks a charset, the text goes through UTF-16 to UTF-8. The first
// byte may instead name a fixed charset, UTF-32 and UTF-16 among them.
#include <cstddef>
#include <cstdint>

#include "dis/base/charset_detector.h"
#include "dis/base/i18n_string.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static TCharsetDetector* detector = CharsetDetector_New();
  static const char* const kCharsets[] = {"UTF-32LE", "UTF-32BE", "UTF-16LE", "UTF-16BE", "Shift_JIS",
                                          "EUC-JP",   "ISO-2022-JP", "UTF-8", "GB18030", "windows-1252"};
  if (size < 1 || size > (1 << 16)) return 0;
  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte();
  std::string_view text = in.Rest();
  if (text.empty()) return 0;
  TString* utf8 = nullptr;
  if (pick < sizeof kCharsets / sizeof kCharsets[0]) {
    TI18NString* wide = I18NString_New(text.data(), static_cast<int32_t>(text.size()), kCharsets[pick]);
    if (wide != nullptr) {
      utf8 = TI18NString_MakeString(wide);
      TI18NString_Delete(wide);
    }
  } else {
    utf8 = I18NString_ToUtf8(detector, text.data(), static_cast<int32_t>(text.size()));
  }
  if (utf8 != nullptr) TString_Delete(utf8);
  return 0;
}
