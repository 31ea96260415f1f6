// The XML reader (libxml2's push parser) on device descriptions fed in chunks.
#include "markup_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::FuzzReader<XmlReader_New>(data, size);
}
