// TDisWsdData: what one device says over WS-Discovery: its endpoint address
// (urn:uuid:...), its types ("wsdp:Device pub:Computer", a printer's
// "wprt:PrintDeviceType"), its transport addresses, and the fields of its
// metadata (FriendlyName, Manufacturer, ModelName ...), each field once.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

enum : int32_t {
  DIS_WSD_FIELD_LIMIT = 16,  // metadata fields kept per device
};

struct TDisWsdField {
  TString* name;
  TString* value;
};

struct TDisWsdData : TDisData {
  TNetAddr ip;
  uint8_t mac[6];
  TString* endpoint;  // "" until heard
  TString* types;     // space-separated QNames; ""
  TString* xaddrs;    // space-separated URLs; ""
  TGenericList fields;  // of TDisWsdField
};

// An empty record for an IPv4 or IPv6 address (else WARN, null).
TDisWsdData* DisWsdData_New(const TNetAddr* ip);
TDisWsdData* DisWsdData_NewCP(const TDisWsdData* src);
void TDisWsdData_Delete(TDisWsdData* self);
KEX_RESULT TDisWsdData_SetMacAddr(TDisWsdData* self, const uint8_t mac[6]);
// Sets the endpoint, types and XAddrs that are given and not empty (null: kept).
KEX_RESULT TDisWsdData_SetEndpoint(TDisWsdData* self, const char* endpoint, const char* types, const char* xaddrs);
// Adds a field unless one of that name is there: KEX_E_OK, KEX_E_FOUND,
// KEX_E_IGNORED (full or empty), KEX_E_INVAL, KEX_E_GENERIC.
KEX_RESULT TDisWsdData_AddField(TDisWsdData* self, const char* name, const char* value);
// The value of a field, or null.
const TString* TDisWsdData_GetField(const TDisWsdData* self, const char* name);
// Adds src's endpoint, types, XAddrs (when it has them) and fields to self;
// *changed (may be null) tells whether self changed.
KEX_RESULT TDisWsdData_Merge(TDisWsdData* self, const TDisWsdData* src, bool* changed);
// Walks the fields in order; the first non-zero callback result stops the walk.
typedef int32_t (*TDisWsdDataIterateFunc)(const TString* name, const TString* value, void* context);
int32_t TDisWsdData_IterateFields(const TDisWsdData* self, TDisWsdDataIterateFunc callback, void* context);
