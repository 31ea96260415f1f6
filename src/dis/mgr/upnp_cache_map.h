// TDisUpnpCacheMap: the UPnP manager's cache, the IP-keyed cache (TDisNetAddrMap:
// 256 buckets, IPv4/IPv6 keys, insertion order, bounded) whose entries carry the
// copies of every description record fetched from that IP and a seen-in-this-search flag.
#pragma once

#include <cstdint>

#include "dis/base/tlist.h"
#include "dis/mgr/dis_data_upnp.h"
#include "dis/mgr/net_addr_map.h"

enum : int32_t {
  // The IP-keyed cache's bound; new addresses are refused beyond it.
  DIS_UPNP_CACHE_DEFAULT_LIMIT = DIS_NETADDR_MAP_DEFAULT_LIMIT,
  // Descriptions kept per IP (a device with embedded servers publishes a few).
  DIS_UPNP_CACHE_RECORDS_PER_IP = 32,
};

// One IP's state, the payload of its map entry.
struct TDisUpnpCacheEntry {
  TDisNetAddrMapEntry* slot;  // the map entry carrying this state
  TNetAddr ip;                // the key
  TList records;              // owned TDisUpnpData copies, in the order they were stored
  bool seen;                  // a description of this IP was stored in the running search
};

struct TDisUpnpCacheMap {
  TDisNetAddrMap map;  // each entry's payload is a TDisUpnpCacheEntry
};

// Outcome of TDisUpnpCacheMap_Store.
enum : int32_t {
  DIS_UPNP_CACHE_STORED_NEW_ENTRY = 0,  // an entry was created with the record
  DIS_UPNP_CACHE_STORED_ADDED = 1,      // the record was added to an existing entry
  DIS_UPNP_CACHE_STORED_EXISTING = 2,   // an equal record was cached already
  DIS_UPNP_CACHE_STORE_REFUSED = 3,     // bad IP, cache or entry full, or no memory (logged)
};

bool TDisUpnpCacheMap_Initialize(TDisUpnpCacheMap* map);
void TDisUpnpCacheMap_Finalize(TDisUpnpCacheMap* map);
TDisUpnpCacheMap* DisUpnpCacheMap_New();
void TDisUpnpCacheMap_Delete(TDisUpnpCacheMap* map);

// The entry of `ip`, or null.
TDisUpnpCacheEntry* TDisUpnpCacheMap_Lookup(const TDisUpnpCacheMap* map, const TNetAddr* ip);
// Finds or creates the entry of the record's IP; adds a copy unless an equal record
// (TDisData_IsEqual) is there; marks the entry seen unless refused. An entry created
// for a copy that could not be added is removed again.
int32_t TDisUpnpCacheMap_Store(TDisUpnpCacheMap* map, const TDisUpnpData* record);
// Removes the entry of `ip` with its records; KEX_E_NOTFOUND when there is none.
KEX_RESULT TDisUpnpCacheMap_Remove(TDisUpnpCacheMap* map, const TNetAddr* ip);
void TDisUpnpCacheMap_RemoveEntry(TDisUpnpCacheMap* map, TDisUpnpCacheEntry* entry);
void TDisUpnpCacheMap_RemoveAll(TDisUpnpCacheMap* map);
void TDisUpnpCacheMap_ClearSeen(TDisUpnpCacheMap* map);
int32_t TDisUpnpCacheMap_Count(const TDisUpnpCacheMap* map);
// Entries in insertion order (first when `entry` is null); removing the entry just
// returned is allowed when the next one was taken first.
TDisUpnpCacheEntry* TDisUpnpCacheMap_Next(const TDisUpnpCacheMap* map, const TDisUpnpCacheEntry* entry);
