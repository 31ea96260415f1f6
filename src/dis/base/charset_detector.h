// TCharsetDetector: guesses the character set of device text (ICU detection).
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"

struct UCharsetDetector;

struct TCharsetDetector {
  UCharsetDetector* detector;  // owned
};

// New detector, or null ("ucsdet_open:" logged when ICU refuses).
TCharsetDetector* CharsetDetector_New();
void TCharsetDetector_Delete(TCharsetDetector* self);

// Best-matching charset of the bytes. *charset and *language point into the
// detector and stay valid until its next use.
//   KEX_E_OK; KEX_E_IGNORED for length 0 (outputs untouched); KEX_E_NOTFOUND
//   when nothing matched; KEX_E_GENERIC on an ICU error; KEX_E_INVAL for bad arguments.
KEX_RESULT TCharsetDetector_Determine(TCharsetDetector* self, const char* bytes, int32_t length,
                                      const char** charset, const char** language);
// Runs ICU's all-matches detection on the detector's current input (for the
// log); logs "ucsdet_detectAll" only when it fails.
void TCharsetDetector_DebugDetect(TCharsetDetector* self);
