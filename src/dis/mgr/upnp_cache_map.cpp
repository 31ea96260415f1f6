// TDisUpnpCacheMap: the hash index keyed by the hash of the IP's text, keys
// compared by family and address bytes; entries own lists of record copies.
#include "dis/mgr/upnp_cache_map.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/tstring.h"

namespace {

bool ValidIp(const TNetAddr* ip) {
  return ip != nullptr && (ip->type == KEX_NETADDR_IPV4 || ip->type == KEX_NETADDR_IPV6);
}

int32_t HashOfIp(const TNetAddr* ip) {
  char text[KEX_NETADDR_TEXT_SIZE];
  const int32_t length = TNetAddr_WriteText(ip, text);
  return length < 0 ? 0 : String_HashSS(text, length);
}

const void* KeyOf(void*, const void* element) { return &static_cast<const TDisUpnpCacheEntry*>(element)->ip; }
int32_t HashOfKey(void*, uint32_t, const void* key) { return HashOfIp(static_cast<const TNetAddr*>(key)); }
int32_t HashOfElement(void*, uint32_t, const void* element) {
  return HashOfIp(&static_cast<const TDisUpnpCacheEntry*>(element)->ip);
}
bool KeyEquals(void*, uint32_t, const void* element, const void* key) {
  return TNetAddr_IsEqualIP(&static_cast<const TDisUpnpCacheEntry*>(element)->ip,
                            static_cast<const TNetAddr*>(key)) == 1;
}
void* ElementOf(void*, const ListNode* node) { return node->item; }

void DeleteRecords(TDisUpnpCacheEntry* entry) {
  for (ListNode* node = TList_First(&entry->records); node != nullptr; node = TList_Next(&entry->records, node)) {
    TDisUpnpData_Delete(static_cast<TDisUpnpData*>(node->item));
  }
  TList_MakeEmpty(&entry->records);
}

bool HoldsEqual(const TDisUpnpCacheEntry* entry, const TDisUpnpData* record) {
  for (ListNode* node = TList_First(&entry->records); node != nullptr; node = TList_Next(&entry->records, node)) {
    if (TDisData_IsEqual(static_cast<const TDisData*>(node->item), record)) return true;
  }
  return false;
}

TDisUpnpCacheEntry* Insert(TDisUpnpCacheMap* map, const TNetAddr* ip, int32_t bucket) {
  if (map->list.count >= map->limit) {
    if (!map->limitLogged) {
      KEX_LOG(KEX_LOG_WARN, "TDisUpnpCacheMap_Store", "cache is full; limit=[%d]", map->limit);
      map->limitLogged = true;
    }
    return nullptr;
  }
  TDisUpnpCacheEntry fresh{};
  fresh.ip = *ip;
  TList_Initialize(&fresh.records);
  ListNode* node = TGenericList_Append(&map->list, &fresh);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpCacheMap_Store", "TGenericList_Append");
    return nullptr;
  }
  auto* entry = TGenericList_Item<TDisUpnpCacheEntry>(node);
  entry->node = node;
  THashIndex_Link(&map->index, bucket, node);
  return entry;
}

}  // namespace

bool TDisUpnpCacheMap_Initialize(TDisUpnpCacheMap* map) {
  if (map == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpCacheMap_Initialize", "invalid argument.");
    return false;
  }
  std::memset(map, 0, sizeof *map);
  map->limit = DIS_UPNP_CACHE_DEFAULT_LIMIT;
  if (!TGenericList_Initialize(&map->list, sizeof(TDisUpnpCacheEntry))) return false;
  if (!THashIndex_Initialize(&map->index, map, KeyOf, HashOfElement, HashOfKey, KeyEquals, ElementOf,
                             map->buckets)) {
    TGenericList_Finalize(&map->list);
    return false;
  }
  return true;
}

void TDisUpnpCacheMap_Finalize(TDisUpnpCacheMap* map) {
  if (map == nullptr) return;
  TDisUpnpCacheMap_RemoveAll(map);
  TGenericList_Finalize(&map->list);
}

TDisUpnpCacheMap* DisUpnpCacheMap_New() {
  auto* map = static_cast<TDisUpnpCacheMap*>(std::calloc(1, sizeof(TDisUpnpCacheMap)));
  if (map == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisUpnpCacheMap_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisUpnpCacheMap_Initialize(map)) {
    KEX_LOG(KEX_LOG_ERROR, "DisUpnpCacheMap_New", "TDisUpnpCacheMap_Initialize");
    std::free(map);
    return nullptr;
  }
  return map;
}

void TDisUpnpCacheMap_Delete(TDisUpnpCacheMap* map) {
  if (map == nullptr) return;
  TDisUpnpCacheMap_Finalize(map);
  std::free(map);
}

TDisUpnpCacheEntry* TDisUpnpCacheMap_Lookup(const TDisUpnpCacheMap* map, const TNetAddr* ip) {
  if (map == nullptr || !ValidIp(ip)) return nullptr;
  ListNode* node = THashIndex_Find(&map->index, ip, nullptr);
  return node != nullptr ? TGenericList_Item<TDisUpnpCacheEntry>(node) : nullptr;
}

int32_t TDisUpnpCacheMap_Store(TDisUpnpCacheMap* map, const TDisUpnpData* record) {
  if (map == nullptr || record == nullptr || !ValidIp(&record->ip)) {
    KEX_LOG(KEX_LOG_WARN, "TDisUpnpCacheMap_Store", "invalid IP address.");
    return DIS_UPNP_CACHE_STORE_REFUSED;
  }
  int32_t bucket = -1;
  ListNode* found = THashIndex_Find(&map->index, &record->ip, &bucket);
  TDisUpnpCacheEntry* entry = found != nullptr ? TGenericList_Item<TDisUpnpCacheEntry>(found) : nullptr;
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
  if (created) entry = Insert(map, &record->ip, bucket);
  if (entry == nullptr || TList_InsertAfter(&entry->records, copy) == nullptr) {
    TDisUpnpData_Delete(copy);
    return DIS_UPNP_CACHE_STORE_REFUSED;
  }
  entry->seen = true;
  return created ? DIS_UPNP_CACHE_STORED_NEW_ENTRY : DIS_UPNP_CACHE_STORED_ADDED;
}

void TDisUpnpCacheMap_RemoveEntry(TDisUpnpCacheMap* map, TDisUpnpCacheEntry* entry) {
  if (map == nullptr || entry == nullptr) return;
  ListNode* node = entry->node;
  DeleteRecords(entry);
  THashIndex_Unlink(&map->index, node);
  TGenericList_Remove(&map->list, node);
  if (map->list.count < map->limit) map->limitLogged = false;
}

KEX_RESULT TDisUpnpCacheMap_Remove(TDisUpnpCacheMap* map, const TNetAddr* ip) {
  TDisUpnpCacheEntry* entry = TDisUpnpCacheMap_Lookup(map, ip);
  if (entry == nullptr) return KEX_E_NOTFOUND;
  TDisUpnpCacheMap_RemoveEntry(map, entry);
  return KEX_E_OK;
}

void TDisUpnpCacheMap_RemoveAll(TDisUpnpCacheMap* map) {
  if (map == nullptr) return;
  for (ListNode* node = TList_First(&map->list); node != nullptr; node = TList_Next(&map->list, node)) {
    DeleteRecords(TGenericList_Item<TDisUpnpCacheEntry>(node));
  }
  TGenericList_MakeEmpty(&map->list);
  THashIndex_Clear(&map->index);
  map->limitLogged = false;
}

void TDisUpnpCacheMap_ClearSeen(TDisUpnpCacheMap* map) {
  if (map == nullptr) return;
  for (ListNode* node = TList_First(&map->list); node != nullptr; node = TList_Next(&map->list, node)) {
    TGenericList_Item<TDisUpnpCacheEntry>(node)->seen = false;
  }
}

int32_t TDisUpnpCacheMap_Count(const TDisUpnpCacheMap* map) { return map != nullptr ? map->list.count : 0; }

TDisUpnpCacheEntry* TDisUpnpCacheMap_Next(const TDisUpnpCacheMap* map, const TDisUpnpCacheEntry* entry) {
  if (map == nullptr) return nullptr;
  ListNode* node = entry == nullptr ? TList_First(&map->list) : TList_Next(&map->list, entry->node);
  return node != nullptr ? TGenericList_Item<TDisUpnpCacheEntry>(node) : nullptr;
}
