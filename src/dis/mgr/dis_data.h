// TDisData: the base every Discovery data record starts with (its type and its
// copy, delete and isEqual operations), so that any holder can copy, free and
// compare a record without knowing its kind; plus the generic operations.
#pragma once

#include <cstdint>

enum : int32_t {
  DIS_DATA_TYPE_ARP = 0,
  DIS_DATA_TYPE_DHCP = 1,
  DIS_DATA_TYPE_SSDP = 2,
  DIS_DATA_TYPE_SNMP = 3,
  DIS_DATA_TYPE_SMB = 4,
  DIS_DATA_TYPE_UPNP = 5,
  DIS_DATA_TYPE_HTTP = 6,
  DIS_DATA_TYPE_NBNS = 7,
  DIS_DATA_TYPE_PORTSCAN = 8,
  DIS_DATA_TYPE_FTP = 9,
  DIS_DATA_TYPE_SSH = 10,
  DIS_DATA_TYPE_TELNET = 11,
  DIS_DATA_TYPE_MDNS = 12,  // what a device announces over mDNS/DNS-SD
  DIS_DATA_TYPE_WSD = 13,   // what a device says over WS-Discovery
  DIS_DATA_TYPE_IPV6 = 14,  // a device's IPv6 addresses (its neighbour entries)
  DIS_DATA_TYPE_COUNT = 15,
};
// "DIS_DATA_TYPE_ARP" ... or "DIS_DATA_TYPE_<Unknown>".
const char* DisDataType_Name(int32_t type);

struct TDisData;
typedef TDisData* (*TDisDataCopyFunc)(const TDisData* self);
typedef void (*TDisDataDeleteFunc)(TDisData* self);
typedef bool (*TDisDataIsEqualFunc)(const TDisData* a, const TDisData* b);

struct TDisData {
  int32_t type;
  TDisDataCopyFunc copy;
  TDisDataDeleteFunc del;
  TDisDataIsEqualFunc isEqual;
};

// Fills the base; every operation is required (else WARN and false).
bool TDisData_Initialize(TDisData* self, int32_t type, TDisDataCopyFunc copy, TDisDataDeleteFunc del,
                         TDisDataIsEqualFunc isEqual);
// The record's type; DIS_DATA_TYPE_COUNT (WARN) for null.
int32_t TDisData_Type(const TDisData* self);
// False when either is null or the types differ; else the first record's isEqual.
bool TDisData_IsEqual(const TDisData* a, const TDisData* b);
// A deep copy through the record's own copy operation; null on failure.
TDisData* DisData_NewCP(const TDisData* self);
// Frees the record through its own delete operation (null: WARN).
void TDisData_Delete(TDisData* self);
