// The HTML reader (libxml2's push parser) on router pages fed in chunks.
#include "markup_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::FuzzReader<HtmlReader_New>(data, size);
}
