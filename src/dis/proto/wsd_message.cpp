// WS-Discovery reading (libxml2 tree, elements matched by local name so that
// the 2005 and 2009 namespaces both read) and request writing.
#include "dis/proto/wsd_message.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dis/base/kex_log.h"

namespace {

enum : int32_t { kNodeLimit = 4096 };  // elements of a Body visited at most

const char kEnvelopeStart[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
    "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
    "xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\">";

// The usual prefixes of the namespaces device types come from.
const struct {
  const char* href;
  const char* prefix;
} kPrefixes[] = {
    {"http://schemas.xmlsoap.org/ws/2006/02/devprof", "wsdp"},
    {"http://docs.oasis-open.org/ws-dd/ns/dpws/2009/01", "wsdp"},
    {"http://schemas.microsoft.com/windows/pub/2005/07", "pub"},
    {"http://schemas.microsoft.com/windows/2006/08/wdp/print", "wprt"},
    {"http://schemas.microsoft.com/windows/2006/08/wdp/scan", "wscn"},
    {"http://schemas.microsoft.com/windows/pnpx/2005/10", "pnpx"},
};

const char* const kFields[] = {"FriendlyName", "Manufacturer", "ModelName",      "ModelNumber", "FirmwareVersion",
                               "SerialNumber", "PresentationUrl", "DeviceCategory", "Computer"};

bool Is(const xmlNode* node, const char* local) {
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0;
}

xmlNode* Child(const xmlNode* parent, const char* local) {
  for (xmlNode* c = parent != nullptr ? parent->children : nullptr; c != nullptr; c = c->next) {
    if (Is(c, local)) return c;
  }
  return nullptr;
}

xmlNode* FirstElement(const xmlNode* parent) {
  for (xmlNode* c = parent != nullptr ? parent->children : nullptr; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) return c;
  }
  return nullptr;
}

// The element's text, trimmed, cut to KEX_WSD_TEXT_MAX - 1 bytes on a UTF-8 boundary.
std::string Text(const xmlNode* node) {
  if (node == nullptr) return "";
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return "";
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (text.size() >= KEX_WSD_TEXT_MAX) {
    size_t cut = KEX_WSD_TEXT_MAX - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

// "p:Local q:Other" with each prefix made the usual one of its namespace.
std::string Types(xmlDoc* doc, xmlNode* node) {
  const std::string text = Text(node);
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = text.find_first_not_of(" \t\r\n", pos);
    if (start == std::string::npos) break;
    const size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    std::string token = text.substr(start, end - start);
    pos = end;
    const size_t colon = token.find(':');
    if (colon != std::string::npos) {
      const std::string prefix = token.substr(0, colon);
      const xmlNs* ns = xmlSearchNs(doc, node, reinterpret_cast<const xmlChar*>(prefix.c_str()));
      for (const auto& p : kPrefixes) {
        if (ns != nullptr && ns->href != nullptr && std::strcmp(reinterpret_cast<const char*>(ns->href), p.href) == 0) {
          token = std::string(p.prefix) + token.substr(colon);
          break;
        }
      }
    }
    if (out.size() + token.size() + 1 >= KEX_WSD_TEXT_MAX) break;
    if (!out.empty()) out += ' ';
    out += token;
  }
  return out;
}

void ReadEndpoint(xmlDoc* doc, xmlNode* holder, TWsdEndpointCallback onEndpoint, void* context) {
  const std::string address = Text(Child(Child(holder, "EndpointReference"), "Address"));
  if (address.empty() || onEndpoint == nullptr) return;
  const std::string types = Types(doc, Child(holder, "Types"));
  const std::string xaddrs = Text(Child(holder, "XAddrs"));
  const TWsdEndpoint endpoint{address.c_str(), types.c_str(), xaddrs.c_str()};
  onEndpoint(&endpoint, context);
}

// Every field of the metadata once (the first of each), depth first, bounded.
void ReadFields(xmlNode* node, TWsdFieldCallback onField, void* context, bool (&seen)[sizeof kFields / sizeof kFields[0]],
                int32_t* visited, int32_t depth) {
  for (xmlNode* c = node->children; c != nullptr && *visited < kNodeLimit; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    ++*visited;
    for (size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i) {
      if (seen[i] || !Is(c, kFields[i])) continue;
      const std::string value = Text(c);
      if (!value.empty()) {
        seen[i] = true;
        onField(kFields[i], value.c_str(), context);
      }
    }
    if (depth < 32) ReadFields(c, onField, context, seen, visited, depth + 1);
  }
}

}  // namespace

KEX_RESULT WsdMessage_Read(const uint8_t* bytes, int32_t length, int32_t* kind, TWsdEndpointCallback onEndpoint,
                           TWsdFieldCallback onField, void* context) {
  if (kind != nullptr) *kind = KEX_WSD_KIND_OTHER;
  if (bytes == nullptr || length <= 0 || length > KEX_WSD_MESSAGE_MAX) return KEX_E_INVAL;
  // No network, no entity substitution, no DTD loading: the document is only what was sent.
  xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(bytes), length, "wsd.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return KEX_E_INVAL;
  KEX_RESULT result = KEX_E_INVAL;
  xmlNode* root = xmlDocGetRootElement(doc);
  xmlNode* body = Is(root, "Envelope") ? Child(root, "Body") : nullptr;
  // SOAP has no document type declarations; one is a sign of something else.
  if (body != nullptr && doc->intSubset == nullptr && doc->extSubset == nullptr) {
    result = KEX_E_OK;
    xmlNode* message = FirstElement(body);
    int32_t k = KEX_WSD_KIND_OTHER;
    if (Is(message, "Hello")) {
      k = KEX_WSD_KIND_HELLO;
      ReadEndpoint(doc, message, onEndpoint, context);
    } else if (Is(message, "ProbeMatches") || Is(message, "ResolveMatches")) {
      k = Is(message, "ProbeMatches") ? KEX_WSD_KIND_PROBE_MATCHES : KEX_WSD_KIND_RESOLVE_MATCHES;
      const char* match = k == KEX_WSD_KIND_PROBE_MATCHES ? "ProbeMatch" : "ResolveMatch";
      int32_t matches = 0;
      for (xmlNode* c = message->children; c != nullptr && matches < KEX_WSD_MATCH_LIMIT; c = c->next) {
        if (!Is(c, match)) continue;
        ++matches;
        ReadEndpoint(doc, c, onEndpoint, context);
      }
    } else if (Is(message, "Metadata")) {
      k = KEX_WSD_KIND_METADATA;
      bool seen[sizeof kFields / sizeof kFields[0]] = {};
      int32_t visited = 0;
      if (onField != nullptr) ReadFields(message, onField, context, seen, &visited, 0);
    }
    if (kind != nullptr) *kind = k;
  }
  xmlFreeDoc(doc);
  return result;
}

bool WsdMessage_NewId(char* out, int32_t size) {
  uint8_t b[16];
  if (out == nullptr || size < 46 || getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return false;
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // the RFC 4122 variant
  snprintf(out, static_cast<size_t>(size),
           "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3],
           b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return true;
}

namespace {

bool PlainText(const char* text) { return text != nullptr && *text != '\0' && std::strpbrk(text, "<>&\"'") == nullptr; }

int32_t Finish(int32_t size, int written) {
  return written > 0 && written < size ? written : -1;
}

}  // namespace

int32_t WsdMessage_WriteProbe(char* buf, int32_t size, const char* messageId) {
  if (buf == nullptr || size <= 0 || !PlainText(messageId)) return -1;
  return Finish(size,
                snprintf(buf, static_cast<size_t>(size),
                         "%s<soap:Header><wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
                         "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
                         "<wsa:MessageID>%s</wsa:MessageID></soap:Header>"
                         "<soap:Body><wsd:Probe><wsd:Types>wsdp:Device</wsd:Types></wsd:Probe></soap:Body>"
                         "</soap:Envelope>",
                         kEnvelopeStart, messageId));
}

int32_t WsdMessage_WriteResolve(char* buf, int32_t size, const char* messageId, const char* endpoint) {
  if (buf == nullptr || size <= 0 || !PlainText(messageId) || !PlainText(endpoint)) return -1;
  return Finish(size,
                snprintf(buf, static_cast<size_t>(size),
                         "%s<soap:Header><wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
                         "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Resolve</wsa:Action>"
                         "<wsa:MessageID>%s</wsa:MessageID></soap:Header>"
                         "<soap:Body><wsd:Resolve><wsa:EndpointReference><wsa:Address>%s</wsa:Address>"
                         "</wsa:EndpointReference></wsd:Resolve></soap:Body></soap:Envelope>",
                         kEnvelopeStart, messageId, endpoint));
}

int32_t WsdMessage_WriteGet(char* buf, int32_t size, const char* messageId, const char* endpoint) {
  if (buf == nullptr || size <= 0 || !PlainText(messageId) || !PlainText(endpoint)) return -1;
  return Finish(size,
                snprintf(buf, static_cast<size_t>(size),
                         "%s<soap:Header><wsa:To>%s</wsa:To>"
                         "<wsa:Action>http://schemas.xmlsoap.org/ws/2004/09/transfer/Get</wsa:Action>"
                         "<wsa:MessageID>%s</wsa:MessageID><wsa:ReplyTo><wsa:Address>"
                         "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:Address>"
                         "</wsa:ReplyTo></soap:Header><soap:Body/></soap:Envelope>",
                         kEnvelopeStart, endpoint, messageId));
}
