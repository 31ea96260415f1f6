// TDisSnmpData: the objects an SNMP agent answered, with its address.
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data.h"
#include "dis/proto/snmp_mib_info.h"

struct TDisSnmpData : TDisData {
  uint8_t mac[6];
  TNetAddr ip;
  TSnmpMibInfoList mibInfos;
};

// Visits one object: the record's IP and MAC, the object identifier and its value
// text. A non-zero result stops the walk.
typedef int32_t (*TDisSnmpDataIterateFunc)(const TNetAddr* ip, const uint8_t* mac, const TSnmpOid* oid,
                                           const TString* value, void* context);

// ip must be of type 4 or 6 (else WARN "Invalid argument." and null).
TDisSnmpData* DisSnmpData_New(const TNetAddr* ip);
// Copies MAC and every object in order.
TDisSnmpData* DisSnmpData_NewCP(const TDisSnmpData* src);
void TDisSnmpData_Delete(TDisSnmpData* self);
KEX_RESULT TDisSnmpData_SetMacAddr(TDisSnmpData* self, const uint8_t mac[6]);
// Appends a copy of the object.
KEX_RESULT TDisSnmpData_AddMibInfo(TDisSnmpData* self, const TSnmpMibInfo* info);
KEX_RESULT TDisSnmpData_GetAddr(const TDisSnmpData* self, TNetAddr* ip, uint8_t mac[6]);
// Calls back for every object in order; returns the first non-zero result, or 0.
int32_t TDisSnmpData_Iterate(const TDisSnmpData* self, TDisSnmpDataIterateFunc callback, void* context);
