// SNMP object identifiers, parsed by Net-SNMP against the MIB directory set at
// start-up (numeric identifiers need no MIB files).
#include "dis/proto/snmp_oid.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

bool SnmpOid_IsNumericText(const char* text, int32_t length) {
  if (text == nullptr || length <= 0 || length > SNMP_OID_TEXT_MAX) return false;
  int32_t i = text[0] == '.' ? 1 : 0;
  int32_t count = 0;
  while (true) {
    uint64_t value = 0;
    int32_t digits = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      value = value * 10 + static_cast<uint64_t>(text[i] - '0');
      if (value > UINT32_MAX) return false;
    }
    if (digits == 0 || ++count > SNMP_OID_MAX_LEN) return false;
    if (i == length) return true;
    if (text[i] != '.') return false;
    ++i;
  }
}

bool TSnmpOid_Initialize(TSnmpOid* oid, const char* text, int32_t length) {
  if (oid == nullptr || text == nullptr || length <= 0) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpOid_Initialize", "Invalid argument.");
    return false;
  }
  std::memset(oid, 0, sizeof *oid);
  oid->text = String_NewSS(text, length);  // zero-terminated for read_objid
  if (oid->text == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpOid_Initialize", "String_NewSS");
    return false;
  }
  ::oid parsed[SNMP_OID_MAX_LEN];
  size_t count = SNMP_OID_MAX_LEN;
  // read_objid reads past the end of some texts (an unclosed quote) and would
  // consult MIB files for names: it only ever sees plain numbers.
  if (!SnmpOid_IsNumericText(text, length) || read_objid(oid->text->data, parsed, &count) == 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpOid_Initialize", "read_objid");
    TString_Delete(oid->text);
    oid->text = nullptr;
    return false;
  }
  for (size_t i = 0; i < count; ++i) oid->subIds[i] = static_cast<uint32_t>(parsed[i]);
  oid->count = static_cast<int32_t>(count);
  return true;
}

bool TSnmpOid_InitializeSubIds(TSnmpOid* oid, const uint32_t* subIds, int32_t count) {
  if (oid == nullptr || subIds == nullptr || count <= 0 || count > SNMP_OID_MAX_LEN) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpOid_InitializeSubIds", "Invalid argument.");
    return false;
  }
  std::memset(oid, 0, sizeof *oid);
  char text[SNMP_OID_TEXT_MAX + 1];
  int32_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    int n = std::snprintf(text + used, sizeof text - static_cast<size_t>(used), ".%u", subIds[i]);
    if (n < 0 || used + n >= static_cast<int32_t>(sizeof text)) return false;  // cannot happen: 11 bytes each
    used += n;
  }
  oid->text = String_NewSS(text, used);
  if (oid->text == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpOid_InitializeSubIds", "String_NewSS");
    return false;
  }
  std::memcpy(oid->subIds, subIds, sizeof(uint32_t) * static_cast<size_t>(count));
  oid->count = count;
  return true;
}

void TSnmpOid_Finalize(TSnmpOid* oid) {
  if (oid == nullptr) return;
  if (oid->text != nullptr) TString_Delete(oid->text);
  oid->text = nullptr;
  oid->count = 0;
}

TSnmpOid* SnmpOid_NewSS(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) {
    KEX_LOG(KEX_LOG_WARN, "SnmpOid_New", "Invalid argument.");
    return nullptr;
  }
  auto* oid = static_cast<TSnmpOid*>(std::calloc(1, sizeof(TSnmpOid)));
  if (oid == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "SnmpOid_New", "SnmpOid_New0");
    return nullptr;
  }
  if (!TSnmpOid_Initialize(oid, text, length)) {
    KEX_LOG(KEX_LOG_ERROR, "SnmpOid_New", "TSnmpOid_Initialize");
    std::free(oid);
    return nullptr;
  }
  return oid;
}

TSnmpOid* SnmpOid_New(const char* text, int32_t length) { return SnmpOid_NewSS(text, length); }

TSnmpOid* SnmpOid_NewTS(const TString* text) {
  if (text == nullptr || text->data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "SnmpOid_NewTS", "Invalid argument.");
    return nullptr;
  }
  return SnmpOid_NewSS(text->data, static_cast<int32_t>(std::strlen(text->data)));
}

TSnmpOid* SnmpOid_NewCP(const TSnmpOid* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "SnmpOid_NewCP", "Invalid argument.");
    return nullptr;
  }
  return SnmpOid_NewTS(src->text);
}

void TSnmpOid_Delete(TSnmpOid* oid) {
  if (oid == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpOid_Delete", "Invalid arugment.");
    return;
  }
  TSnmpOid_Finalize(oid);
  std::free(oid);
}

bool TSnmpOid_IsInSubtree(const TSnmpOid* a, const TSnmpOid* b) {
  if (a == nullptr || b == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpOid_IsInSubtree", "Invalid argument.");
    return false;
  }
  if (b->count <= a->count) return false;
  return std::memcmp(a->subIds, b->subIds, sizeof(uint32_t) * a->count) == 0;
}
