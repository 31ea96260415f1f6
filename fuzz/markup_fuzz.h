// The markup readers fed in chunks: the first input byte picks the chunk size,
// the rest is the document; every callback reads what it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dis/proto/markup_reader.h"
#include "fuzz_util.h"

namespace fuzz {

inline void ReadAll(const char* text, size_t length, void* sum) {
  unsigned s = 0;
  for (size_t i = 0; i < length; ++i) s += static_cast<unsigned char>(text[i]);
  *static_cast<unsigned*>(sum) += s;
}

inline TMarkupLangHandlers TouchingHandlers() {
  TMarkupLangHandlers h{};
  h.startElement = [](void* d, const char* name, const char** atts, int32_t count) {
    ReadAll(name, strlen(name), d);
    for (int32_t i = 0; i < count * 2; ++i) {
      if (atts[i] == nullptr) __builtin_trap();  // names and values are always texts
      ReadAll(atts[i], strlen(atts[i]), d);
    }
  };
  h.endElement = [](void* d, const char* name) { ReadAll(name, strlen(name), d); };
  h.characters = [](void* d, const char* text, int32_t length) { ReadAll(text, static_cast<size_t>(length), d); };
  return h;
}

template <TMarkupLangReader* (*NewReader)(const char*, int32_t, const TMarkupLangHandlers*, void*)>
int FuzzReader(const uint8_t* data, size_t size) {
  QuietLog();
  if (size < 1 || size > (1 << 20)) return 0;
  Input in(data, size);
  const int32_t chunk = 1 + in.Byte() * 4;  // 1 to 1021 bytes
  std::string_view doc = in.Rest();
  unsigned sum = 0;
  TMarkupLangHandlers handlers = TouchingHandlers();
  TMarkupLangReader* reader = NewReader(doc.data(), static_cast<int32_t>(doc.size()), &handlers, &sum);
  if (reader == nullptr) return 0;
  reader->chunkSize = chunk;
  while (TMarkupLangReader_Read(reader, 1000) == KEX_E_WOULDBLOCK) {
  }
  TMarkupLangReader_Delete(reader);
  return 0;
}

}  // namespace fuzz
