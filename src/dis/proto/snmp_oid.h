// TSnmpOid: an SNMP object identifier as the caller wrote it and as Net-SNMP
// parsed it (numeric only, at most 128 sub-identifiers).
#pragma once

#include <cstdint>

#include "dis/base/tstring.h"

enum : int32_t { SNMP_OID_MAX_LEN = 128 };

struct TSnmpOid {
  TString* text;                      // as supplied
  uint32_t subIds[SNMP_OID_MAX_LEN];  // as parsed by read_objid
  int32_t count;
};

// Parses text (length > 0) with read_objid; null with ERROR "read_objid" when
// Net-SNMP does not accept it, WARN "Invalid argument." for bad arguments.
// Only plain numeric identifiers (SnmpOid_IsNumericText) are handed to
// read_objid; any other text is refused the same way.
TSnmpOid* SnmpOid_NewSS(const char* text, int32_t length);
TSnmpOid* SnmpOid_New(const char* text, int32_t length);
TSnmpOid* SnmpOid_NewTS(const TString* text);
// A copy made from the other OID's text.
TSnmpOid* SnmpOid_NewCP(const TSnmpOid* src);
// Fills a caller-owned record; false (logged) on failure, nothing held then.
bool TSnmpOid_Initialize(TSnmpOid* oid, const char* text, int32_t length);
// Fills a caller-owned record from sub-identifiers as they arrived in an
// answer (1..SNMP_OID_MAX_LEN of them); the text is their numeric form with a
// leading dot, as Net-SNMP prints it (".1.3.6.1.2.1.1.5.0").
bool TSnmpOid_InitializeSubIds(TSnmpOid* oid, const uint32_t* subIds, int32_t count);
void TSnmpOid_Finalize(TSnmpOid* oid);
// True for an optional leading dot followed by 1..SNMP_OID_MAX_LEN decimal
// sub-identifiers of 32 bits each, separated by single dots, within
// SNMP_OID_TEXT_MAX bytes.
enum : int32_t { SNMP_OID_TEXT_MAX = SNMP_OID_MAX_LEN * 11 + 1 };
bool SnmpOid_IsNumericText(const char* text, int32_t length);
void TSnmpOid_Delete(TSnmpOid* oid);
// True when b is strictly below a: more sub-identifiers and a's as its prefix.
bool TSnmpOid_IsInSubtree(const TSnmpOid* a, const TSnmpOid* b);
