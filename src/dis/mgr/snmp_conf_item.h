// TDisSnmpConfItemList: what the SNMP manager reads from every agent, as a list
// of (method type, object identifier text) items; the SNMP method types.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/tstring.h"

enum : int32_t {
  DIS_SNMP_METHOD_TYPE_GET = 0,
  DIS_SNMP_METHOD_TYPE_GETNEXT = 1,
  DIS_SNMP_METHOD_TYPE_WALK = 2,
};
// "DIS_SNMP_METHOD_TYPE_GET" ... or "DIS_SNMP_METHOD_TYPE_<Unknown>".
const char* DisSnmpMethodType_Name(int32_t type);

struct TDisSnmpConfItem {
  int32_t methodType;
  TString* oid;  // owned by the list
};

typedef TGenericList TDisSnmpConfItemList;

bool TDisSnmpConfItemList_Initialize(TDisSnmpConfItemList* list);
// Frees every item's text and the items.
void TDisSnmpConfItemList_Finalize(TDisSnmpConfItemList* list);
void TDisSnmpConfItemList_MakeEmpty(TDisSnmpConfItemList* list);
TDisSnmpConfItemList* DisSnmpConfItemList_New();
void TDisSnmpConfItemList_Delete(TDisSnmpConfItemList* list);
// Appends (method type, a copy of the text); KEX_E_INVAL, KEX_E_NOMEM.
KEX_RESULT TDisSnmpConfItemList_Append(TDisSnmpConfItemList* list, int32_t methodType, const char* oid);
// Replaces dst's items by copies of src's, in order; on failure dst is empty.
KEX_RESULT TDisSnmpConfItemList_CopyFrom(TDisSnmpConfItemList* dst, const TDisSnmpConfItemList* src);
