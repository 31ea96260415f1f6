// TCharsetDetector over ICU charset detection.
#include "dis/base/charset_detector.h"

#include <unicode/ucsdet.h>

#include <cstdlib>

#include "dis/base/kex_log.h"

TCharsetDetector* CharsetDetector_New() {
  auto* self = static_cast<TCharsetDetector*>(std::calloc(1, sizeof(TCharsetDetector)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "CharsetDetector_New", "memory shortage.");
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  self->detector = ucsdet_open(&status);
  if (U_FAILURE(status) || self->detector == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "CharsetDetector_New", "ucsdet_open:%s", u_errorName(status));
    if (self->detector != nullptr) ucsdet_close(self->detector);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TCharsetDetector_Delete(TCharsetDetector* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TCharsetDetector_Delete", "Invalid argument.");
    return;
  }
  if (self->detector != nullptr) ucsdet_close(self->detector);
  std::free(self);
}

void TCharsetDetector_DebugDetect(TCharsetDetector* self) {
  if (self == nullptr || self->detector == nullptr) return;
  UErrorCode status = U_ZERO_ERROR;
  int32_t count = 0;
  ucsdet_detectAll(self->detector, &count, &status);
  if (U_FAILURE(status)) {
    KEX_LOG(KEX_LOG_ERROR, "TCharsetDetector_DebugDetect", "ucsdet_detectAll");
  }
}

KEX_RESULT TCharsetDetector_Determine(TCharsetDetector* self, const char* bytes, int32_t length,
                                      const char** charset, const char** language) {
  if (self == nullptr || self->detector == nullptr || bytes == nullptr || length < 0 ||
      charset == nullptr || language == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TCharsetDetector_Determine", "invalid argument");
    return KEX_E_INVAL;
  }
  if (length == 0) return KEX_E_IGNORED;

  UErrorCode status = U_ZERO_ERROR;
  ucsdet_setText(self->detector, bytes, length, &status);
  const UCharsetMatch* match = nullptr;
  if (U_SUCCESS(status)) match = ucsdet_detect(self->detector, &status);
  if (U_FAILURE(status)) {
    KEX_LOG(KEX_LOG_ERROR, "TCharsetDetector_Determine", "ucsdet_detect:%d:%s",
            static_cast<int>(status), u_errorName(status));
    return KEX_E_GENERIC;
  }
  // The all-matches pass reuses the detector's match storage, so take the best
  // match's names from a fresh detection afterwards.
  TCharsetDetector_DebugDetect(self);
  status = U_ZERO_ERROR;
  match = ucsdet_detect(self->detector, &status);
  if (U_FAILURE(status) || match == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TCharsetDetector_Determine", "ucsdet_detect detected no matchers");
    return KEX_E_NOTFOUND;
  }
  const char* name = ucsdet_getName(match, &status);
  const char* lang = ucsdet_getLanguage(match, &status);
  if (U_FAILURE(status) || name == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TCharsetDetector_Determine", "ucsdet_detect detected no matchers");
    return KEX_E_NOTFOUND;
  }
  *charset = name;
  *language = lang != nullptr ? lang : "";
  return KEX_E_OK;
}
