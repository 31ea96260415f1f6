// TDisDeviceDataListMap: the entries of the device data list, one per device IP,
// on the IP-keyed cache (TDisNetAddrMap: 256 buckets, insertion order, bounded).
// Each entry owns one copy of each record kind and a bounded list of UPnP record copies.
#pragma once

#include <cstdint>

#include "dis/base/tlist.h"
#include "dis/mgr/dis_data.h"
#include "dis/mgr/net_addr_map.h"

enum : int32_t {
  // Far above any household; the map refuses new devices beyond it.
  DIS_DEVICE_DATA_LIST_DEFAULT_ENTRY_LIMIT = 4096,
  // Far above the descriptions one device serves; more distinct UPnP records
  // for one IP (a description that changes on every fetch) are dropped.
  DIS_DEVICE_DATA_LIST_UPNP_LIMIT = 64,
};

// One device, the payload of its IP's map entry.
struct TDisDeviceDataListMapEntry {
  TDisNetAddrMapEntry* slot;  // the map entry carrying this device
  TNetAddr ip;                // the key
  bool changed;  // set by every change, cleared once the entry went out in a document
  bool upnpFullLogged;
  bool rendered;   // in the document being built; cleared when it is done
  uint8_t mac[6];  // fixed when the entry is created
  TDisData* data[DIS_DATA_TYPE_COUNT];  // owned copies by record type; the UPnP slot stays empty
  TList upnpList;                       // owned TDisUpnpData copies, in arrival order
};

struct TDisDeviceDataListMap {
  TDisNetAddrMap map;  // each entry's payload is a TDisDeviceDataListMapEntry
};

// Copies `ip` into `key` when it is IPv4 or IPv6; false otherwise.
bool TDisDeviceDataListKey_Init(TNetAddr* key, const TNetAddr* ip);

bool TDisDeviceDataListMap_Initialize(TDisDeviceDataListMap* map);
// Deletes every entry with every record it holds.
void TDisDeviceDataListMap_Finalize(TDisDeviceDataListMap* map);
// Sets the most entries held (at least 1).
KEX_RESULT TDisDeviceDataListMap_SetLimit(TDisDeviceDataListMap* map, int32_t limit);

// A new entry for `ip` with `mac`, marked changed; null when the IP already has
// an entry (left unchanged), is not IPv4/IPv6, or the map is full (WARN once).
TDisDeviceDataListMapEntry* TDisDeviceDataListMap_Insert(TDisDeviceDataListMap* map, const TNetAddr* ip,
                                                         const uint8_t mac[6]);
TDisDeviceDataListMapEntry* TDisDeviceDataListMap_Lookup(const TDisDeviceDataListMap* map, const TNetAddr* ip);
int32_t TDisDeviceDataListMap_Count(const TDisDeviceDataListMap* map);
// Entries in insertion order: the first when `entry` is null, then the next.
TDisDeviceDataListMapEntry* TDisDeviceDataListMap_Next(const TDisDeviceDataListMap* map,
                                                       const TDisDeviceDataListMapEntry* entry);

// Stores a copy of `data`: a UPnP record joins the UPnP list unless an equal one
// is there (the copy is dropped) or the list is full (KEX_E_IGNORED, WARN once);
// any other kind replaces its slot. The entry is marked changed in every case.
// KEX_E_GENERIC when the copy or the append fails (the previous copy stays).
KEX_RESULT TDisDeviceDataListMapEntry_SetData(TDisDeviceDataListMapEntry* entry, const TDisData* data);
// Deletes the copies of the twelve slots (the UPnP list stays) and marks the entry changed.
void TDisDeviceDataListMapEntry_ClearData(TDisDeviceDataListMapEntry* entry);
// The copy of `type` held, or null.
const TDisData* TDisDeviceDataListMapEntry_GetData(const TDisDeviceDataListMapEntry* entry, int32_t type);
