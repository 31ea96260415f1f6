// The markup readers: SAX bridge handlers from libxml2 to the caller's table,
// the two push-parser kinds and the chunked read loop.
#include "dis/proto/markup_reader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"

namespace {

TMarkupLangReader* ReaderOf(void* ctx) {
  return static_cast<TMarkupLangReader*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void BridgeStartDocument(void* ctx) {
  TMarkupLangReader* r = ReaderOf(ctx);
  if (r->handlers.startDocument) r->handlers.startDocument(r->userData);
}

void BridgeEndDocument(void* ctx) {
  TMarkupLangReader* r = ReaderOf(ctx);
  if (r->handlers.endDocument) r->handlers.endDocument(r->userData);
}

void BridgeStartElement(void* ctx, const xmlChar* name, const xmlChar** atts) {
  TMarkupLangReader* r = ReaderOf(ctx);
  if (!r->handlers.startElement) return;
  int32_t count = 0;
  bool bare = false;
  if (atts != nullptr)
    for (; atts[count * 2] != nullptr; ++count) bare = bare || atts[count * 2 + 1] == nullptr;
  auto** pairs = reinterpret_cast<const char**>(atts);
  // HTML allows attributes without a value (`<input checked>`); the parser
  // leaves those null, the handlers get an empty text.
  const char** copy = nullptr;
  if (bare) {
    copy = static_cast<const char**>(malloc(sizeof(const char*) * (static_cast<size_t>(count) * 2 + 1)));
    if (copy == nullptr) {
      KEX_LOG(KEX_LOG_FATAL, "BridgeStartElement", "memory shortage.");
      return;
    }
    for (int32_t i = 0; i < count * 2; ++i) copy[i] = pairs[i] != nullptr ? pairs[i] : "";
    copy[count * 2] = nullptr;
    pairs = copy;
  }
  r->handlers.startElement(r->userData, reinterpret_cast<const char*>(name), pairs, count);
  free(copy);
}

void BridgeEndElement(void* ctx, const xmlChar* name) {
  TMarkupLangReader* r = ReaderOf(ctx);
  if (r->handlers.endElement) r->handlers.endElement(r->userData, reinterpret_cast<const char*>(name));
}

void BridgeCharacters(void* ctx, const xmlChar* text, int length) {
  TMarkupLangReader* r = ReaderOf(ctx);
  if (r->handlers.characters) r->handlers.characters(r->userData, reinterpret_cast<const char*>(text), length);
}

// A SAX1 table with only our bridges: no entity declarations are recorded, no
// external subset is resolved.
xmlSAXHandler BridgeTable() {
  xmlSAXHandler sax;
  memset(&sax, 0, sizeof sax);
  sax.startDocument = BridgeStartDocument;
  sax.endDocument = BridgeEndDocument;
  sax.startElement = BridgeStartElement;
  sax.endElement = BridgeEndElement;
  sax.characters = BridgeCharacters;
  sax.cdataBlock = BridgeCharacters;
  return sax;
}

// Recovering parsers report errors as codes but keep going; only a parser
// that stopped (entity loop, memory) has failed.
int32_t ChunkResult(xmlParserCtxtPtr ctxt, int rc) { return rc != 0 && ctxt->disableSAX ? rc : 0; }

int32_t HtmlChunk(TMarkupLangReader* reader, const char* chunk, int32_t length, int32_t terminate) {
  auto ctxt = static_cast<htmlParserCtxtPtr>(reader->context);
  return ChunkResult(ctxt, htmlParseChunk(ctxt, chunk, length, terminate));
}

int32_t XmlChunk(TMarkupLangReader* reader, const char* chunk, int32_t length, int32_t terminate) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(reader->context);
  return ChunkResult(ctxt, xmlParseChunk(ctxt, chunk, length, terminate));
}

TMarkupLangReader* NewReader(const char* bytes, int32_t length, const TMarkupLangHandlers* handlers, void* userData,
                             TMarkupChunkFunction chunk, TMarkupReleaseFunction release, const char* function) {
  auto* reader = static_cast<TMarkupLangReader*>(calloc(1, sizeof(TMarkupLangReader)));
  if (reader == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, function, "memory shortage.");
    return nullptr;
  }
  if (!TMarkupLangReader_Initialize(reader, bytes, length, userData, chunk, release)) {
    KEX_LOG(KEX_LOG_ERROR, function, "TMarkupLangReader_Initialize");
    free(reader);
    return nullptr;
  }
  if (handlers != nullptr) reader->handlers = *handlers;
  return reader;
}

}  // namespace

int32_t XmlReader_Options() {
  return XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS | XML_PARSE_NONET;
}

bool TMarkupLangReader_Initialize(TMarkupLangReader* reader, const char* bytes, int32_t length, void* userData,
                                  TMarkupChunkFunction chunk, TMarkupReleaseFunction release) {
  if (reader == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TMarkupLangReader_Initialize", "Invalid argument.");
    return false;
  }
  if (bytes == nullptr || length <= 0) {
    KEX_LOG(KEX_LOG_WARN, "TMarkupLangReader_Initialize", "Invalid data.");
    return false;
  }
  if (chunk == nullptr || release == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TMarkupLangReader_Initialize", "Invalid handler.");
    return false;
  }
  *reader = TMarkupLangReader{};
  reader->next = bytes;
  reader->remaining = length;
  reader->userData = userData;
  reader->chunkSize = MARKUP_CHUNK_SIZE;
  reader->chunk = chunk;
  reader->release = release;
  return true;
}

KEX_RESULT TMarkupLangReader_Read(TMarkupLangReader* reader, int32_t budgetMs) {
  if (reader == nullptr || reader->chunk == nullptr) return KEX_E_INVAL;
  if (reader->done) return KEX_E_EOF;
  const uint32_t start = kexGetTickCountPeer();
  for (;;) {
    const int32_t take = reader->remaining < reader->chunkSize ? reader->remaining : reader->chunkSize;
    const int32_t last = reader->remaining < reader->chunkSize ? 1 : 0;
    int32_t rc = reader->chunk(reader, reader->next, take, last);
    if (rc != 0) {
      KEX_LOG(KEX_LOG_ERROR, "TMarkupLangReader_Read", "failed to parse.");
      return rc;
    }
    reader->next += take;
    reader->remaining -= take;
    if (last) {
      reader->done = 1;
      KEX_LOG(KEX_LOG_INFO, "TMarkupLangReader_Read", "XML reader done.");
      return KEX_E_EOF;
    }
    if (static_cast<int32_t>(kexGetTickCountPeer() - start) > budgetMs) return KEX_E_WOULDBLOCK;
  }
}

void TMarkupLangReader_Delete(TMarkupLangReader* reader) {
  if (reader != nullptr && reader->release != nullptr) reader->release(reader);
}

TMarkupLangReader* HtmlReader_New(const char* bytes, int32_t length, const TMarkupLangHandlers* handlers,
                                  void* userData) {
  TMarkupLangReader* reader =
      NewReader(bytes, length, handlers, userData, HtmlChunk, THtmlReader_Delete, "HtmlReader_New");
  if (reader == nullptr) return nullptr;
  xmlSAXHandler sax = BridgeTable();
  htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
  if (ctxt == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "HtmlReader_New", "htmlCreatePushParserCtxt");
    free(reader);
    return nullptr;
  }
  ctxt->_private = reader;
  ctxt->userData = ctxt;  // the bridges find the reader through the context
  reader->context = ctxt;
  int rc = htmlCtxtUseOptions(ctxt, MARKUP_HTML_OPTIONS);
  if (rc != 0) {
    KEX_LOG(KEX_LOG_ERROR, "HtmlReader_New", "htmlCtxtUseOptions:%d", rc);
    THtmlReader_Delete(reader);
    return nullptr;
  }
  return reader;
}

void THtmlReader_Delete(TMarkupLangReader* reader) {
  if (reader == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "THtmlReader_Delete", "Inavlid argument.");
    return;
  }
  if (reader->context != nullptr) {
    xmlDocPtr doc = reader->context->myDoc;
    htmlFreeParserCtxt(reader->context);
    if (doc != nullptr) xmlFreeDoc(doc);
  }
  free(reader);
}

TMarkupLangReader* XmlReader_New(const char* bytes, int32_t length, const TMarkupLangHandlers* handlers,
                                 void* userData) {
  TMarkupLangReader* reader = NewReader(bytes, length, handlers, userData, XmlChunk, TXmlReader_Delete, "XmlReader_New");
  if (reader == nullptr) return nullptr;
  xmlSAXHandler sax = BridgeTable();
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
  if (ctxt == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "XmlReader_New", "xmlCreatePushParserCtxt");
    free(reader);
    return nullptr;
  }
  ctxt->_private = reader;
  ctxt->userData = ctxt;
  reader->context = ctxt;
  if (xmlCtxtUseOptions(ctxt, XmlReader_Options()) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "XmlReader_New", "xmlCtxtUseOptions");
    TXmlReader_Delete(reader);
    return nullptr;
  }
  return reader;
}

void TXmlReader_Delete(TMarkupLangReader* reader) {
  if (reader == nullptr) return;
  if (reader->context != nullptr) {
    xmlDocPtr doc = reader->context->myDoc;
    xmlFreeParserCtxt(reader->context);
    if (doc != nullptr) xmlFreeDoc(doc);
  }
  free(reader);
}
