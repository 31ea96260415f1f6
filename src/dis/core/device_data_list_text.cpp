// Device texts for the device-data-list document: the detection buffer of short
// texts, the conversion to UTF-8, and the XML character filter over both.
#include "dis/core/device_data_list_text.h"

#include <cstring>

#include "dis/base/i18n_string.h"
#include "dis/base/kex_log.h"
#include "dis/core/xml_text.h"

namespace {

// The detector needs some material; short texts are repeated up to this size.
constexpr int32_t kDetectMinBytes = 256;

// The text itself when it is XML-safe, else its sanitized copy; consumes `utf8`.
TString* MakeXmlSafe(TString* utf8) {
  if (utf8 == nullptr) return nullptr;
  if (DisXmlText_CleanLength(utf8->data, utf8->length) == utf8->length) return utf8;
  TString* safe = DisXmlText_NewSanitized(utf8->data, utf8->length);
  TString_Delete(utf8);
  return safe;
}

// Printable ASCII (with TAB, LF, CR) reads the same in every charset the
// detector can name for it, so it is its own UTF-8 and needs no detection.
bool IsPlainAscii(const char* bytes, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

TString* TDisDeviceDataList_MakeUTF8String0(TDisDeviceDataList* self, const char* bytes, int32_t length) {
  if (self == nullptr || (bytes == nullptr && length != 0) || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_MakeUTF8String0", "invalid argument.");
    return nullptr;
  }
  if (length == 0) return String_NewSS("", 0);
  if (IsPlainAscii(bytes, length)) return String_NewSS(bytes, length);

  char repeated[2 * kDetectMinBytes];
  const char* sample = bytes;
  int32_t sampleLength = length;
  if (length < kDetectMinBytes) {
    sampleLength = 0;
    while (sampleLength < kDetectMinBytes) {
      std::memcpy(repeated + sampleLength, bytes, static_cast<size_t>(length));
      sampleLength += length;
    }
    sample = repeated;
  }
  const char* charset = nullptr;
  const char* language = nullptr;
  const KEX_RESULT found = TCharsetDetector_Determine(self->detector, sample, sampleLength, &charset, &language);
  if (found != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeUTF8String0", "TCharsetDetector_Determine:%s",
            Kex_ErrorCodeName(found));
    return nullptr;
  }
  if (charset == nullptr || charset[0] == '\0') {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeUTF8String0",
            "TCharsetDetector_Determine: charset is not determined.");
    return nullptr;
  }
  TI18NString* wide = I18NString_New(bytes, length, charset);
  if (wide == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeUTF8String0", "I18NString_New");
    return nullptr;
  }
  TString* utf8 = TI18NString_MakeString(wide);
  TI18NString_Delete(wide);
  if (utf8 == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeUTF8String0", "TI18NString_MakeString");
  return utf8;
}

TString* DisDeviceDataList_NewConvertedText(TDisDeviceDataList* self, const TString* text) {
  if (text == nullptr) return String_NewSS("", 0);
  return MakeXmlSafe(TDisDeviceDataList_MakeUTF8String0(self, text->data, text->length));
}

TString* DisDeviceDataList_NewReceivedText(TDisDeviceDataList* self, const TString* text) {
  if (text == nullptr || text->length <= 0) return String_NewSS("", 0);
  if (DisXmlText_Utf8Length(text->data, text->length) == text->length) {
    return MakeXmlSafe(String_NewSS(text->data, text->length));
  }
  TString* converted = TDisDeviceDataList_MakeUTF8String0(self, text->data, text->length);
  if (converted != nullptr) return MakeXmlSafe(converted);
  return DisXmlText_NewSanitized(text->data, text->length);
}
