// TDisMdnsData: what one device announces over multicast DNS and DNS-SD: its
// host name ("*.local"), the service types it offers, its service instances
// with their human names ("Taro's phone", "Living Room") and the TXT keys that
// name its model or maker. Every list holds each value once and is bounded.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/string_list.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

enum : int32_t {
  DIS_MDNS_SERVICE_TYPE_LIMIT = 32,  // service types kept per device
  DIS_MDNS_INSTANCE_LIMIT = 32,      // instances kept per device
  DIS_MDNS_TXT_LIMIT = 32,           // TXT key/value pairs kept per device
  DIS_MDNS_TEXT_LIMIT = 255,         // bytes of any one name or value kept
};

// One service instance: its human name (the instance label, any UTF-8) and its
// service type ("_ipp._tcp").
struct TDisMdnsInstance {
  TString* name;
  TString* type;
};

// One TXT pair that names a model or maker ("ty" = "Brother HL-L2350DW series").
struct TDisMdnsTxt {
  TString* key;
  TString* value;
};

struct TDisMdnsData : TDisData {
  TNetAddr ip;
  uint8_t mac[6];
  TString* hostName;         // "KL2200-1A2B3C.local"; "" until heard
  TStringList serviceTypes;  // "_ipp._tcp", ...
  TGenericList instances;    // of TDisMdnsInstance
  TGenericList txt;          // of TDisMdnsTxt
};

// An empty record for an IPv4 or IPv6 address (else WARN, null).
TDisMdnsData* DisMdnsData_New(const TNetAddr* ip);
// A deep copy: MAC, host name and every list in order.
TDisMdnsData* DisMdnsData_NewCP(const TDisMdnsData* src);
void TDisMdnsData_Delete(TDisMdnsData* self);
KEX_RESULT TDisMdnsData_SetMacAddr(TDisMdnsData* self, const uint8_t mac[6]);
// Replaces the host name (at most DIS_MDNS_TEXT_LIMIT bytes kept).
KEX_RESULT TDisMdnsData_SetHostName(TDisMdnsData* self, const char* bytes, int32_t length);

// The adders keep a value once: KEX_E_OK when added, KEX_E_FOUND when it was
// there, KEX_E_IGNORED when the list is full or a text is empty, KEX_E_INVAL
// for null arguments, KEX_E_GENERIC when a copy failed. Texts longer than
// DIS_MDNS_TEXT_LIMIT are cut there.
KEX_RESULT TDisMdnsData_AddServiceType(TDisMdnsData* self, const char* type, int32_t length);
KEX_RESULT TDisMdnsData_AddInstance(TDisMdnsData* self, const char* name, int32_t nameLength, const char* type,
                                    int32_t typeLength);
KEX_RESULT TDisMdnsData_AddTxt(TDisMdnsData* self, const char* key, int32_t keyLength, const char* value,
                               int32_t valueLength);
// Adds every fact of src to self (src's host name, when it has one, replaces
// self's). *changed (may be null) tells whether self changed.
KEX_RESULT TDisMdnsData_Merge(TDisMdnsData* self, const TDisMdnsData* src, bool* changed);

// Walks instances (name, type) or TXT pairs (key, value) in list order; the
// first non-zero callback result stops the walk and is returned.
typedef int32_t (*TDisMdnsDataIterateFunc)(const TString* first, const TString* second, void* context);
int32_t TDisMdnsData_IterateInstances(const TDisMdnsData* self, TDisMdnsDataIterateFunc callback, void* context);
int32_t TDisMdnsData_IterateTxt(const TDisMdnsData* self, TDisMdnsDataIterateFunc callback, void* context);
