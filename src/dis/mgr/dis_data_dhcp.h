// TDisDhcpData: a DHCP client's MAC with its host name (option 12) and vendor
// class identifier (option 60); both strings always present (empty when absent).
#pragma once

#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

struct TDisDhcpData : TDisData {
  uint8_t mac[6];
  TString* hostName;
  TString* vendorClassId;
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
