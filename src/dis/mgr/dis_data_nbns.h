// TDisNbnsData: the NetBIOS host and workgroup names from a node-status answer.
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

struct TDisNbnsData : TDisData {
  TNetAddr ip;
  uint8_t mac[6];
  TString* hostName;
  TString* workGroup;
};

TDisNbnsData* DisNbnsData_New(const TNetAddr* ip, const TString* hostName, const TString* workGroup);
// Also copies the MAC.
TDisNbnsData* DisNbnsData_NewCP(const TDisNbnsData* src);
void TDisNbnsData_Delete(TDisNbnsData* self);
KEX_RESULT TDisNbnsData_SetMacAddr(TDisNbnsData* self, const uint8_t mac[6]);
const TString* TDisNbnsData_GetHostName(const TDisNbnsData* self);
const TString* TDisNbnsData_GetWorkGroupName(const TDisNbnsData* self);
KEX_RESULT TDisNbnsData_GetAddr(const TDisNbnsData* self, TNetAddr* ip, uint8_t mac[6]);
