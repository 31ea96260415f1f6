// TSnmpMibInfo: one variable binding an agent returned, both halves as Net-SNMP
// printed them (the OID numerically, the value by its value printer).
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/tstring.h"
#include "dis/proto/snmp_oid.h"

struct TSnmpMibInfo {
  TSnmpOid oid;     // the numbers as they arrived, with their printed text
  TString* value;   // as printed, e.g. "STRING: ..." or "OID: .1.3.6..."
};

// Copies both texts in; false (ERROR "SnmpOid_New" or "String_NewSS") on failure.
bool TSnmpMibInfo_Initialize(TSnmpMibInfo* info, const char* oidText, int32_t oidLength,
                             const char* value, int32_t valueLength);
// The same from the binding's sub-identifiers as they arrived (no text round trip).
bool TSnmpMibInfo_InitializeSubIds(TSnmpMibInfo* info, const uint32_t* subIds, int32_t count, const char* value,
                                   int32_t valueLength);
void TSnmpMibInfo_Finalize(TSnmpMibInfo* info);
// dst (uninitialised) becomes a copy of src; false on failure.
bool SnmpMibInfo_Copy(TSnmpMibInfo* dst, const TSnmpMibInfo* src);
TSnmpMibInfo* SnmpMibInfo_NewCP(const TSnmpMibInfo* src);
void TSnmpMibInfo_Delete(TSnmpMibInfo* info);

// TSnmpMibInfoList: a value list of TSnmpMibInfo whose strings the list's owner
// releases (TSnmpMibInfoList_MakeEmpty does).
typedef TGenericList TSnmpMibInfoList;
bool TSnmpMibInfoList_Initialize(TSnmpMibInfoList* list);
// Takes over what *info owns (the caller must not finalize it afterwards).
ListNode* TSnmpMibInfoList_Append(TSnmpMibInfoList* list, const TSnmpMibInfo* info);
void TSnmpMibInfoList_MakeEmpty(TSnmpMibInfoList* list);
