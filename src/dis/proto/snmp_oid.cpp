// SNMP object identifiers, parsed by Net-SNMP against the MIB directory set at
// start-up (numeric identifiers need no MIB files).
#include "dis/proto/snmp_oid.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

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
  if (read_objid(oid->text->data, parsed, &count) == 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpOid_Initialize", "read_objid");
    TString_Delete(oid->text);
    oid->text = nullptr;
    return false;
  }
  for (size_t i = 0; i < count; ++i) oid->subIds[i] = static_cast<uint32_t>(parsed[i]);
  oid->count = static_cast<int32_t>(count);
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
