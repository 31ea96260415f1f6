// WS-Discovery messages: Hello, ProbeMatches and ResolveMatches (a device's
// endpoint, types and transport addresses) and the WS-Transfer GetResponse of
// its metadata (friendly name, maker, model ...), read with libxml2 with no
// network access, no entity substitution, no DTD and a size bound; and the
// Probe, Resolve and Get requests this library sends.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"

enum : int32_t {
  KEX_WSD_MESSAGE_MAX = 64 * 1024,  // bytes of a message read at most
  KEX_WSD_MATCH_LIMIT = 16,         // endpoints read from one message at most
  KEX_WSD_TEXT_MAX = 512,           // bytes of any one text kept (address, types, XAddrs, field)
};

// What a message is (the first element of its Body).
enum : int32_t {
  KEX_WSD_KIND_OTHER = 0,  // Probe, Resolve, Bye, a fault, anything else
  KEX_WSD_KIND_HELLO = 1,
  KEX_WSD_KIND_PROBE_MATCHES = 2,
  KEX_WSD_KIND_RESOLVE_MATCHES = 3,
  KEX_WSD_KIND_METADATA = 4,  // a GetResponse
};

// One endpoint of a Hello or a match. Texts are borrowed for the call, never
// null, cut to KEX_WSD_TEXT_MAX bytes. types: the QNames space-separated, their
// prefixes made the usual ones where the namespace is known ("wsdp:Device
// pub:Computer", "wprt:PrintDeviceType"); xaddrs: the URLs space-separated.
struct TWsdEndpoint {
  const char* address;
  const char* types;
  const char* xaddrs;
};
typedef void (*TWsdEndpointCallback)(const TWsdEndpoint* endpoint, void* context);
// One metadata field: "FriendlyName", "Manufacturer", "ModelName",
// "ModelNumber", "FirmwareVersion", "SerialNumber", "PresentationUrl",
// "DeviceCategory" or "Computer" (the Windows host and its workgroup); each
// at most once, texts borrowed for the call.
typedef void (*TWsdFieldCallback)(const char* name, const char* value, void* context);

// Reads one message. *kind (may be null) gets its KEX_WSD_KIND_; endpoints and
// fields are called back (either callback may be null). KEX_E_OK for a SOAP
// envelope; KEX_E_INVAL for anything else (too long, not XML, a DTD, no envelope).
KEX_RESULT WsdMessage_Read(const uint8_t* bytes, int32_t length, int32_t* kind, TWsdEndpointCallback onEndpoint,
                           TWsdFieldCallback onField, void* context);

// A new message ID ("urn:uuid:" and a random UUID) into out (at least 46 bytes).
bool WsdMessage_NewId(char* out, int32_t size);
// The multicast Probe for devices (type wsdp:Device). Length written, or -1.
int32_t WsdMessage_WriteProbe(char* buf, int32_t size, const char* messageId);
// The multicast Resolve of an endpoint address. Length written, or -1 (an
// address with XML markup characters is refused).
int32_t WsdMessage_WriteResolve(char* buf, int32_t size, const char* messageId, const char* endpoint);
// The WS-Transfer Get of an endpoint's metadata, POSTed to one of its XAddrs.
int32_t WsdMessage_WriteGet(char* buf, int32_t size, const char* messageId, const char* endpoint);
