// DNS messages of multicast DNS and DNS-SD: the records of a message read with
// libresolv (ns_initparse / ns_parserr, names expanded by ns_name_unpack, so
// compression pointers are followed and checked by the library), names kept in
// their uncompressed wire form so that an instance label ("Taro's phone", dots
// and all) survives, and one-shot queries written for the wire.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"

enum : int32_t {
  KEX_DNS_NAME_MAX = 255,        // bytes of a name in wire form (RFC 1035)
  KEX_DNS_LABEL_MAX = 63,        // bytes of one label
  KEX_DNS_RECORD_LIMIT = 128,    // records read from one message at most
  KEX_DNS_QUESTION_LIMIT = 16,   // questions written into one query at most
  KEX_DNS_MESSAGE_MAX = 9000,    // bytes of a message read at most (an mDNS jumbo packet)
};

enum : uint16_t {
  KEX_DNS_TYPE_A = 1,
  KEX_DNS_TYPE_PTR = 12,
  KEX_DNS_TYPE_TXT = 16,
  KEX_DNS_TYPE_AAAA = 28,
  KEX_DNS_TYPE_SRV = 33,
  KEX_DNS_TYPE_ANY = 255,
};

// A name in uncompressed wire form: length-prefixed labels ending with the
// zero-length root label; `bytes` is never read past KEX_DNS_NAME_MAX.
struct TDnsName {
  uint8_t bytes[KEX_DNS_NAME_MAX];
};

// One resource record of the kinds DNS-SD uses. Only the fields of its type are set.
struct TDnsRecord {
  int32_t section;    // 1 answer, 2 authority, 3 additional
  uint16_t type;      // KEX_DNS_TYPE_...
  uint32_t ttl;       // 0 announces that the record is gone
  TDnsName owner;
  TDnsName target;    // PTR: the instance or service; SRV: the host
  uint16_t port;      // SRV
  TNetAddr addr;      // A, AAAA
  const uint8_t* rdata;  // TXT: the strings, borrowed from the message
  int32_t rdlength;
};

// Called for each record; a non-zero answer stops the walk. The record is valid
// only during the call.
typedef int32_t (*TDnsRecordCallback)(const TDnsRecord* record, void* context);

// Reads a DNS message of at most KEX_DNS_MESSAGE_MAX bytes and calls back its
// PTR, SRV, TXT, A and AAAA records of class IN (the cache-flush bit ignored),
// answers first, at most KEX_DNS_RECORD_LIMIT of them; other records are skipped.
// *isResponse (may be null) gets the QR bit. KEX_E_OK when the header and every
// record visited were well formed; KEX_E_INVAL when the message is not DNS (the
// records before the fault have been delivered); KEX_E_ABORT when the callback
// stopped the walk.
KEX_RESULT DnsMessage_Read(const uint8_t* message, int32_t length, bool* isResponse, TDnsRecordCallback callback,
                           void* context);

// Walks the character-strings of TXT rdata: calls back each one (bytes, length)
// until the rdata ends or a string would run past it. The number of strings.
typedef void (*TDnsTxtCallback)(const uint8_t* text, int32_t length, void* context);
int32_t DnsTxt_Iterate(const uint8_t* rdata, int32_t rdlength, TDnsTxtCallback callback, void* context);

// The name's number of labels (the root not counted); -1 for a malformed name.
int32_t TDnsName_LabelCount(const TDnsName* name);
// The bytes of label `index` (0 = leftmost), or null; *length gets its length.
const uint8_t* TDnsName_Label(const TDnsName* name, int32_t index, int32_t* length);
// The labels from `from` on as dotted text ("_ipp._tcp.local"): false when a
// label holds a dot, a control byte or the text does not fit in size bytes.
bool TDnsName_Text(const TDnsName* name, int32_t from, char* out, int32_t size);
// Builds a name from dotted text of plain labels ("_services._dns-sd._udp.local");
// false for empty text, an empty or too long label, or a name over 255 bytes.
bool TDnsName_FromText(TDnsName* name, const char* text);
// True when both names are equal, ASCII letters compared without case.
bool TDnsName_Equal(const TDnsName* a, const TDnsName* b);
// True when the name ends with `suffix` (whole labels, without case).
bool TDnsName_EndsWith(const TDnsName* name, const TDnsName* suffix);

struct TDnsQuestion {
  TDnsName name;
  uint16_t type;
};

// Writes a standard query (no recursion asked) with the given id and questions
// (1..KEX_DNS_QUESTION_LIMIT) into buf. The message length, or -1 when it does
// not fit or an argument is wrong.
int32_t DnsMessage_WriteQuery(uint8_t* buf, int32_t size, uint16_t id, const TDnsQuestion* questions, int32_t count);
