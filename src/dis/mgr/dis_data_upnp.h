// TDisUpnpData: the fields of a UPnP device description (name/value elements in
// document order) with the URL it was fetched from.
#pragma once

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

struct TDisUpnpElement {
  TString* name;
  TString* value;
};

struct TDisUpnpData : TDisData {
  TNetAddr ip;
  uint8_t mac[6];
  TString* location;
  TGenericList elements;  // of TDisUpnpElement
};

typedef int32_t (*TDisUpnpDataIterateFunc)(const TNetAddr* ip, const uint8_t* mac, const TString* name,
                                           const TString* value, void* context);

TDisUpnpData* DisUpnpData_New(const TNetAddr* ip, const TString* location);
// Copies MAC and every element in order.
TDisUpnpData* DisUpnpData_NewCP(const TDisUpnpData* src);
void TDisUpnpData_Delete(TDisUpnpData* self);
KEX_RESULT TDisUpnpData_SetMacAddr(TDisUpnpData* self, const uint8_t mac[6]);
// Appends copies of name and value (both required).
KEX_RESULT TDisUpnpData_AddElementInfo(TDisUpnpData* self, const TString* name, const TString* value);
KEX_RESULT TDisUpnpData_GetAddr(const TDisUpnpData* self, TNetAddr* ip, uint8_t mac[6]);
const TString* TDisUpnpData_GetLocation(const TDisUpnpData* self);
int32_t TDisUpnpData_Iterate(const TDisUpnpData* self, TDisUpnpDataIterateFunc callback, void* context);
