// TDisUpnpCacheMap on the IP-keyed cache: each entry's payload is a
// TDisUpnpCacheEntry owning its list of record copies.
#include "dis/mgr/upnp_cache_map.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

TDisUpnpCacheEntry* EntryOf(const TDisNetAddrMapEntry* slot) {
  return slot != nullptr ? static_cast<TDisUpnpCacheEntry*>(slot->payload) : nullptr;
}

void FreeEntry(void* payload) {
  auto* entry = static_cast<TDisUpnpCacheEntry*>(payload);
  for (ListNode* node = TList_First(&entry->records); node != nullptr; node = TList_Next(&entry->records, node)) {
    TDisUpnpData_Delete(static_cast<TDisUpnpData*>(node->item));
  }
  TList_Finalize(&entry->records);
  std::free(entry);
}

bool HoldsEqual(const TDisUpnpCacheEntry* entry, const TDisUpnpData* record) {
  for (ListNode* node = TList_First(&entry->records); node != nullptr; node = TList_Next(&entry->records, node)) {
    if (TDisData_IsEqual(static_cast<const TDisData*>(node->item), record)) return true;
  }
  return false;
}

// A new empty entry for `ip`, or null (the map logs a full cache under
// "TDisUpnpCacheMap_Store").
TDisUpnpCacheEntry* Insert(TDisUpnpCacheMap* map, const TNetAddr* ip) {
  auto* entry = static_cast<TDisUpnpCacheEntry*>(std::calloc(1, sizeof(TDisUpnpCacheEntry)));
  if (entry == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TDisUpnpCacheMap_Store", "memory shortage.");
    return nullptr;
  }
  entry->ip = *ip;
  TList_Initialize(&entry->records);
  TDisNetAddrMapEntry* slot = TDisNetAddrMap_InsertPayload(&map->map, ip, entry);
  if (slot == nullptr) return nullptr;  // the map freed the entry
  entry->slot = slot;
  return entry;
}

}  // namespace

bool TDisUpnpCacheMap_Initialize(TDisUpnpCacheMap* map) {
  if (map == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpCacheMap_Initialize", "invalid argument.");
    return false;
  }
  return TDisNetAddrMap_InitializeFor(&map->map, FreeEntry, DIS_UPNP_CACHE_DEFAULT_LIMIT, "TDisUpnpCacheMap_Store",
                                      "cache");
}

void TDisUpnpCacheMap_Finalize(TDisUpnpCacheMap* map) {
  if (map != nullptr) TDisNetAddrMap_Finalize(&map->map);
}

TDisUpnpCacheMap* DisUpnpCacheMap_New() {
  auto* map = static_cast<TDisUpnpCacheMap*>(std::calloc(1, sizeof(TDisUpnpCacheMap)));
  if (map == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisUpnpCacheMap_New", "memory shortage.");
  } else if (!TDisUpnpCacheMap_Initialize(map)) {
    KEX_LOG(KEX_LOG_ERROR, "DisUpnpCacheMap_New", "TDisUpnpCacheMap_Initialize");
    std::free(map);
    map = nullptr;
  }
  return map;
}

void TDisUpnpCacheMap_Delete(TDisUpnpCacheMap* map) {
  if (map == nullptr) return;
  TDisUpnpCacheMap_Finalize(map);
  std::free(map);
}

TDisUpnpCacheEntry* TDisUpnpCacheMap_Lookup(const TDisUpnpCacheMap* map, const TNetAddr* ip) {
  return map != nullptr ? EntryOf(TDisNetAddrMap_Lookup(&map->map, ip)) : nullptr;
}

int32_t TDisUpnpCacheMap_Store(TDisUpnpCacheMap* map, const TDisUpnpData* record) {
  if (map == nullptr || record == nullptr || !DisNetAddrMap_IsValidIp(&record->ip)) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpCacheMap_Store", "invalid IP address.");
    return DIS_UPNP_CACHE_STORE_REFUSED;
  }
  TDisUpnpCacheEntry* entry = TDisUpnpCacheMap_Lookup(map, &record->ip);
  if (entry != nullptr && HoldsEqual(entry, record)) {
    KEX_LOG(KEX_LOG_INFO, "TDisUpnpMgr_StoreCacheData", "entry already exist");
    entry->seen = true;
    return DIS_UPNP_CACHE_STORED_EXISTING;
  }
  if (entry != nullptr && entry->records.count >= DIS_UPNP_CACHE_RECORDS_PER_IP) {
    // A device publishing ever new descriptions must not grow the cache; it
    // still answered, so its entry stays.
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpMgr_StoreCacheData", "too many descriptions; limit=[%d]",
            DIS_UPNP_CACHE_RECORDS_PER_IP);
    entry->seen = true;
    return DIS_UPNP_CACHE_STORE_REFUSED;
  }
  TDisUpnpData* copy = DisUpnpData_NewCP(record);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpMgr_StoreCacheData", "DisUpnpData_NewCP");
    return DIS_UPNP_CACHE_STORE_REFUSED;
  }
  const bool created = entry == nullptr;
  if (created) entry = Insert(map, &record->ip);
  if (entry == nullptr || TList_InsertAfter(&entry->records, copy) == nullptr) {
    TDisUpnpData_Delete(copy);
    // An empty entry would be reported lost at the end of the search.
    if (created) TDisUpnpCacheMap_RemoveEntry(map, entry);
    return DIS_UPNP_CACHE_STORE_REFUSED;
  }
  entry->seen = true;
  return created ? DIS_UPNP_CACHE_STORED_NEW_ENTRY : DIS_UPNP_CACHE_STORED_ADDED;
}

void TDisUpnpCacheMap_RemoveEntry(TDisUpnpCacheMap* map, TDisUpnpCacheEntry* entry) {
  if (map != nullptr && entry != nullptr) TDisNetAddrMap_RemoveEntry(&map->map, entry->slot);
}

KEX_RESULT TDisUpnpCacheMap_Remove(TDisUpnpCacheMap* map, const TNetAddr* ip) {
  return map != nullptr ? TDisNetAddrMap_Remove(&map->map, ip) : KEX_E_NOTFOUND;
}

void TDisUpnpCacheMap_RemoveAll(TDisUpnpCacheMap* map) {
  if (map != nullptr) TDisNetAddrMap_RemoveAll(&map->map);
}

void TDisUpnpCacheMap_ClearSeen(TDisUpnpCacheMap* map) {
  if (map == nullptr) return;
  for (TDisNetAddrMapEntry* slot = TDisNetAddrMap_Next(&map->map, nullptr); slot != nullptr;
       slot = TDisNetAddrMap_Next(&map->map, slot)) {
    if (TDisUpnpCacheEntry* entry = EntryOf(slot)) entry->seen = false;
  }
}

int32_t TDisUpnpCacheMap_Count(const TDisUpnpCacheMap* map) {
  return map != nullptr ? TDisNetAddrMap_Count(&map->map) : 0;
}

TDisUpnpCacheEntry* TDisUpnpCacheMap_Next(const TDisUpnpCacheMap* map, const TDisUpnpCacheEntry* entry) {
  if (map == nullptr) return nullptr;
  return EntryOf(TDisNetAddrMap_Next(&map->map, entry != nullptr ? entry->slot : nullptr));
}
