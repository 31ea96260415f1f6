// TDisDhcpData: a DHCP client's MAC with its host name (option 12) and vendor
// class identifier (option 60); both strings always present (empty when absent).
// Beside them the client's fingerprint: its parameter request list (option 55)
// and maximum message size (option 57), which tell DHCP client stacks apart.
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

struct TDisDhcpData : TDisData {
  uint8_t mac[6];
  TString* hostName;
  TString* vendorClassId;
  TString* paramRequestList;  // "1,3,6,15" in the client's order; "" when absent
  int32_t maxMessageSize;     // 0 when absent
};

// mac is required; hostName and vendorClassId may be null (stored as "").
TDisDhcpData* DisDhcpData_New(const uint8_t mac[6], const TString* hostName, const TString* vendorClassId);
bool TDisDhcpData_Initialize(TDisDhcpData* self, const uint8_t mac[6], const TString* hostName,
                             const TString* vendorClassId);
void TDisDhcpData_Finalize(TDisDhcpData* self);
TDisDhcpData* DisDhcpData_NewCP(const TDisDhcpData* src);
void TDisDhcpData_Delete(TDisDhcpData* self);
const TString* TDisDhcpData_GetHostName(const TDisDhcpData* self);
const TString* TDisDhcpData_GetVendorClassId(const TDisDhcpData* self);
const uint8_t* TDisDhcpData_GetMacAddr(const TDisDhcpData* self);
// Stores the fingerprint (a null list is stored as ""). KEX_E_OK, KEX_E_INVAL, KEX_E_GENERIC.
KEX_RESULT TDisDhcpData_SetFingerprint(TDisDhcpData* self, const TString* paramRequestList, int32_t maxMessageSize);
const TString* TDisDhcpData_GetParamRequestList(const TDisDhcpData* self);
