// DNS message reading through libresolv and query writing; names in wire form.
#include "dis/proto/dns_message.h"

#include <arpa/nameser.h>
#include <resolv.h>

#include <cstring>

#include "dis/base/byte_reader.h"
#include "dis/base/byte_writer.h"
#include "dis/base/kex_log.h"

namespace {

enum : uint16_t { kClassIn = 1, kCacheFlush = 0x8000 };

// The wire length of a well-formed name (root label included), or -1.
int32_t WireLength(const TDnsName* name) {
  int32_t pos = 0;
  while (pos < KEX_DNS_NAME_MAX) {
    const uint8_t len = name->bytes[pos];
    if (len == 0) return pos + 1;
    if (len > KEX_DNS_LABEL_MAX || pos + 1 + len >= KEX_DNS_NAME_MAX) return -1;
    pos += 1 + len;
  }
  return -1;
}

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

bool SameBytes(const uint8_t* a, const uint8_t* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Fills the fields of the record's type from its rdata; false when they do not fit.
bool ReadRdata(const ns_msg& handle, const ns_rr& rr, TDnsRecord* out) {
  const uint8_t* rdata = ns_rr_rdata(rr);
  const int32_t rdlen = ns_rr_rdlen(rr);
  const uint8_t* eom = ns_msg_end(handle);
  KexByteReader in(rdata, static_cast<size_t>(rdlen));
  switch (out->type) {
    case KEX_DNS_TYPE_A:
      if (rdlen != 4) return false;
      out->addr.type = KEX_NETADDR_IPV4;
      return in.Bytes(out->addr.address, 4);
    case KEX_DNS_TYPE_AAAA:
      if (rdlen != 16) return false;
      out->addr.type = KEX_NETADDR_IPV6;
      return in.Bytes(out->addr.address, 16);
    case KEX_DNS_TYPE_PTR:
      return ns_name_unpack(ns_msg_base(handle), eom, rdata, out->target.bytes, sizeof out->target.bytes) > 0;
    case KEX_DNS_TYPE_SRV: {
      uint16_t priority = 0, weight = 0;
      if (!in.U16Be(&priority) || !in.U16Be(&weight) || !in.U16Be(&out->port)) return false;
      return ns_name_unpack(ns_msg_base(handle), eom, rdata + 6, out->target.bytes, sizeof out->target.bytes) > 0;
    }
    case KEX_DNS_TYPE_TXT:
      out->rdata = rdata;
      out->rdlength = rdlen;
      return true;
    default:
      return false;
  }
}

bool Wanted(uint16_t type) {
  return type == KEX_DNS_TYPE_A || type == KEX_DNS_TYPE_AAAA || type == KEX_DNS_TYPE_PTR ||
         type == KEX_DNS_TYPE_SRV || type == KEX_DNS_TYPE_TXT;
}

}  // namespace

KEX_RESULT DnsMessage_Read(const uint8_t* message, int32_t length, bool* isResponse, TDnsRecordCallback callback,
                           void* context) {
  if (message == nullptr || callback == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "DnsMessage_Read", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (length > KEX_DNS_MESSAGE_MAX) return KEX_E_INVAL;
  ns_msg handle;
  if (ns_initparse(message, length, &handle) < 0) return KEX_E_INVAL;
  if (isResponse != nullptr) *isResponse = ns_msg_getflag(handle, ns_f_qr) != 0;
  int32_t visited = 0;
  const ns_sect sections[] = {ns_s_an, ns_s_ns, ns_s_ar};
  for (int32_t s = 0; s < 3; ++s) {
    const int32_t count = ns_msg_count(handle, sections[s]);
    for (int32_t i = 0; i < count; ++i) {
      if (visited++ >= KEX_DNS_RECORD_LIMIT) return KEX_E_OK;
      ns_rr rr;
      if (ns_parserr(&handle, sections[s], i, &rr) < 0) return KEX_E_INVAL;
      const uint16_t type = ns_rr_type(rr);
      if (!Wanted(type) || (ns_rr_class(rr) & ~kCacheFlush) != kClassIn) continue;
      TDnsRecord record{};
      record.section = s + 1;
      record.type = type;
      record.ttl = ns_rr_ttl(rr);
      // The owner comes back in presentation form; the library's own inverse
      // gives the wire form, escapes (\032, \.) undone.
      if (ns_name_pton(ns_rr_name(rr), record.owner.bytes, sizeof record.owner.bytes) < 0) return KEX_E_INVAL;
      if (!ReadRdata(handle, rr, &record)) return KEX_E_INVAL;
      if (callback(&record, context) != 0) return KEX_E_ABORT;
    }
  }
  return KEX_E_OK;
}

int32_t DnsTxt_Iterate(const uint8_t* rdata, int32_t rdlength, TDnsTxtCallback callback, void* context) {
  if (rdata == nullptr || rdlength <= 0 || callback == nullptr) return 0;
  KexByteReader in(rdata, static_cast<size_t>(rdlength));
  int32_t strings = 0;
  uint8_t len = 0;
  const uint8_t* text = nullptr;
  while (in.U8(&len) && in.View(len, &text)) {
    callback(text, len, context);
    ++strings;
  }
  return strings;
}

int32_t TDnsName_LabelCount(const TDnsName* name) {
  if (name == nullptr || WireLength(name) < 0) return -1;
  int32_t count = 0;
  for (int32_t pos = 0; name->bytes[pos] != 0; pos += 1 + name->bytes[pos]) ++count;
  return count;
}

const uint8_t* TDnsName_Label(const TDnsName* name, int32_t index, int32_t* length) {
  if (name == nullptr || index < 0 || WireLength(name) < 0) return nullptr;
  int32_t pos = 0;
  for (int32_t i = 0; name->bytes[pos] != 0; ++i, pos += 1 + name->bytes[pos]) {
    if (i == index) {
      if (length != nullptr) *length = name->bytes[pos];
      return &name->bytes[pos + 1];
    }
  }
  return nullptr;
}

bool TDnsName_Text(const TDnsName* name, int32_t from, char* out, int32_t size) {
  if (name == nullptr || out == nullptr || size <= 0) return false;
  out[0] = '\0';
  const int32_t labels = TDnsName_LabelCount(name);
  if (labels < 0 || from < 0 || from > labels) return false;
  int32_t used = 0;
  for (int32_t i = from; i < labels; ++i) {
    int32_t len = 0;
    const uint8_t* label = TDnsName_Label(name, i, &len);
    for (int32_t k = 0; k < len; ++k) {
      if (label[k] == '.' || label[k] < 0x20 || label[k] == 0x7f) return false;
    }
    const int32_t need = len + (i > from ? 1 : 0);
    if (used + need >= size) return false;
    if (i > from) out[used++] = '.';
    std::memcpy(out + used, label, static_cast<size_t>(len));
    used += len;
  }
  out[used] = '\0';
  return true;
}

bool TDnsName_FromText(TDnsName* name, const char* text) {
  if (name == nullptr || text == nullptr || *text == '\0') return false;
  KexByteWriter w(name->bytes, sizeof name->bytes);
  const char* p = text;
  while (*p != '\0') {
    const char* dot = std::strchr(p, '.');
    const size_t len = dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p);
    if (len == 0 || len > KEX_DNS_LABEL_MAX) return false;
    if (!w.U8(static_cast<uint8_t>(len)) || !w.Bytes(p, len)) return false;
    p += len;
    if (*p == '.') ++p;
  }
  return w.U8(0) && w.Ok();
}

bool TDnsName_Equal(const TDnsName* a, const TDnsName* b) {
  if (a == nullptr || b == nullptr) return false;
  const int32_t la = WireLength(a), lb = WireLength(b);
  return la > 0 && la == lb && SameBytes(a->bytes, b->bytes, la);
}

bool TDnsName_EndsWith(const TDnsName* name, const TDnsName* suffix) {
  if (name == nullptr || suffix == nullptr) return false;
  const int32_t ln = WireLength(name), ls = WireLength(suffix);
  if (ln < 0 || ls < 0 || ls > ln) return false;
  // The suffix must start on a label boundary of the name.
  for (int32_t pos = 0; pos < ln; pos += 1 + name->bytes[pos]) {
    if (ln - pos == ls) return SameBytes(name->bytes + pos, suffix->bytes, ls);
    if (name->bytes[pos] == 0) break;
  }
  return false;
}

int32_t DnsMessage_WriteQuery(uint8_t* buf, int32_t size, uint16_t id, const TDnsQuestion* questions, int32_t count) {
  if (buf == nullptr || size <= 0 || questions == nullptr || count < 1 || count > KEX_DNS_QUESTION_LIMIT) {
    KEX_LOG(KEX_LOG_WARN, "DnsMessage_WriteQuery", "Invalid argument.");
    return -1;
  }
  KexByteWriter w(buf, static_cast<size_t>(size));
  w.U16Be(id);
  w.U16Be(0);  // a standard query; recursion is meaningless on the link
  w.U16Be(static_cast<uint16_t>(count));
  w.Zeros(6);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t len = WireLength(&questions[i].name);
    if (len < 0) return -1;
    w.Bytes(questions[i].name.bytes, static_cast<size_t>(len));
    w.U16Be(questions[i].type);
    w.U16Be(kClassIn);
  }
  return w.Ok() ? static_cast<int32_t>(w.Size()) : -1;
}
