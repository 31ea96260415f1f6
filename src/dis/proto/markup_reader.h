// TMarkupLangReader and its two kinds, THtmlReader and TXmlReader: a libxml2
// push parser fed from the caller's bytes in 512-byte chunks within a time
// budget, reporting elements and text to the caller's handler table.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"

typedef struct _xmlParserCtxt* TMarkupParserContext;

// The caller's handlers; any may be null. attributes is the parser's
// zero-terminated array of alternating names and values; count is the number of names.
struct TMarkupLangHandlers {
  void (*startDocument)(void* data);
  void (*endDocument)(void* data);
  void (*startElement)(void* data, const char* name, const char** attributes, int32_t count);
  void (*endElement)(void* data, const char* name);
  void (*characters)(void* data, const char* text, int32_t length);
};

enum : int32_t { MARKUP_CHUNK_SIZE = 512, MARKUP_HTML_OPTIONS = 97 };

struct TMarkupLangReader;
// Feeds one chunk; terminate is 1 for the last. Returns 0 or the parser's failure code.
typedef int32_t (*TMarkupChunkFunction)(TMarkupLangReader* reader, const char* chunk, int32_t length,
                                        int32_t terminate);
typedef void (*TMarkupReleaseFunction)(TMarkupLangReader* reader);

struct TMarkupLangReader {
  const char* next;  // the caller's bytes still to parse (must outlive the reader)
  int32_t remaining;
  void* userData;
  int32_t chunkSize;
  TMarkupChunkFunction chunk;
  TMarkupReleaseFunction release;
  TMarkupParserContext context;
  TMarkupLangHandlers handlers;
  int32_t done;  // 1 once the last chunk was fed
};

bool TMarkupLangReader_Initialize(TMarkupLangReader* reader, const char* bytes, int32_t length, void* userData,
                                  TMarkupChunkFunction chunk, TMarkupReleaseFunction release);
// Parses chunks until the document ends (KEX_E_EOF), the budget of `budgetMs`
// has passed (KEX_E_WOULDBLOCK), or the parser gives up (its failure code).
KEX_RESULT TMarkupLangReader_Read(TMarkupLangReader* reader, int32_t budgetMs);
// Frees the reader through its kind's release function.
void TMarkupLangReader_Delete(TMarkupLangReader* reader);

TMarkupLangReader* HtmlReader_New(const char* bytes, int32_t length, const TMarkupLangHandlers* handlers,
                                  void* userData);
void THtmlReader_Delete(TMarkupLangReader* reader);
TMarkupLangReader* XmlReader_New(const char* bytes, int32_t length, const TMarkupLangHandlers* handlers,
                                 void* userData);
void TXmlReader_Delete(TMarkupLangReader* reader);

// Options of the XML reader: recover, no error or warning output, no blank
// nodes, and never any network access. Entities are not substituted and no
// DTD is loaded, so entity expansion cannot blow up.
int32_t XmlReader_Options();
