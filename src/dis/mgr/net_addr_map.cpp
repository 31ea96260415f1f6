// TDisNetAddrMap: the hash index keyed by the hash of the IP's text, keys compared
// by family and address bytes; entries own their record copies.
#include "dis/mgr/net_addr_map.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/tstring.h"

namespace {

int32_t HashOfIp(const TNetAddr* ip) {
  char text[KEX_NETADDR_TEXT_SIZE];
  const int32_t length = TNetAddr_WriteText(ip, text);
  return length < 0 ? 0 : String_HashSS(text, length);
}

const void* KeyOf(void*, const void* element) { return &static_cast<const TDisNetAddrMapEntry*>(element)->ip; }
int32_t HashOfKey(void*, uint32_t, const void* key) { return HashOfIp(static_cast<const TNetAddr*>(key)); }
int32_t HashOfElement(void*, uint32_t, const void* element) {
  return HashOfIp(&static_cast<const TDisNetAddrMapEntry*>(element)->ip);
}
bool KeyEquals(void*, uint32_t, const void* element, const void* key) {
  return TNetAddr_IsEqualIP(&static_cast<const TDisNetAddrMapEntry*>(element)->ip,
                            static_cast<const TNetAddr*>(key)) == 1;
}
void* ElementOf(void*, const ListNode* node) { return node->item; }

void DeleteRecord(TDisNetAddrMapEntry* entry) {
  if (entry->data != nullptr) TDisData_Delete(entry->data);
  entry->data = nullptr;
}

void DeleteRecordAndPayload(TDisNetAddrMap* map, TDisNetAddrMapEntry* entry) {
  DeleteRecord(entry);
  if (entry->payload != nullptr && map->payloadFree != nullptr) map->payloadFree(entry->payload);
  entry->payload = nullptr;
}

}  // namespace

bool DisNetAddrMap_IsValidIp(const TNetAddr* ip) {
  return ip != nullptr && (ip->type == KEX_NETADDR_IPV4 || ip->type == KEX_NETADDR_IPV6);
}

bool TDisNetAddrMap_Initialize(TDisNetAddrMap* map) {
  if (map == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetAddrMap_Initialize", "invalid argument.");
    return false;
  }
  std::memset(map, 0, sizeof *map);
  map->limit = DIS_NETADDR_MAP_DEFAULT_LIMIT;
  map->logFunction = "TDisNetAddrMap_Insert";
  map->logKind = "cache";
  if (!TGenericList_Initialize(&map->list, sizeof(TDisNetAddrMapEntry))) return false;
  if (!THashIndex_Initialize(&map->index, map, KeyOf, HashOfElement, HashOfKey, KeyEquals, ElementOf,
                             map->buckets)) {
    TGenericList_Finalize(&map->list);
    return false;
  }
  return true;
}

bool TDisNetAddrMap_InitializeFor(TDisNetAddrMap* map, TDisNetAddrMapPayloadFree payloadFree, int32_t limit,
                                  const char* logFunction, const char* logKind) {
  if (map == nullptr || payloadFree == nullptr || limit < 1 || logFunction == nullptr || logKind == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetAddrMap_InitializeFor", "invalid argument.");
    return false;
  }
  if (!TDisNetAddrMap_Initialize(map)) return false;
  map->payloadFree = payloadFree;
  map->limit = limit;
  map->logFunction = logFunction;
  map->logKind = logKind;
  return true;
}

void TDisNetAddrMap_Finalize(TDisNetAddrMap* map) {
  if (map == nullptr) return;
  TDisNetAddrMap_RemoveAll(map);
  TGenericList_Finalize(&map->list);
}

TDisNetAddrMap* DisNetAddrMap_New() {
  auto* map = static_cast<TDisNetAddrMap*>(std::calloc(1, sizeof(TDisNetAddrMap)));
  if (map == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisNetAddrMap_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisNetAddrMap_Initialize(map)) {
    KEX_LOG(KEX_LOG_ERROR, "DisNetAddrMap_New", "TDisNetAddrMap_Initialize");
    std::free(map);
    return nullptr;
  }
  return map;
}

void TDisNetAddrMap_Delete(TDisNetAddrMap* map) {
  if (map == nullptr) return;
  TDisNetAddrMap_Finalize(map);
  std::free(map);
}

KEX_RESULT TDisNetAddrMap_SetPayloadFree(TDisNetAddrMap* map, TDisNetAddrMapPayloadFree payloadFree) {
  if (map == nullptr) return KEX_E_INVAL;
  map->payloadFree = payloadFree;
  return KEX_E_OK;
}

KEX_RESULT TDisNetAddrMap_SetLimit(TDisNetAddrMap* map, int32_t limit) {
  if (map == nullptr || limit < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetAddrMap_SetLimit", "invalid argument.");
    return KEX_E_INVAL;
  }
  map->limit = limit;
  return KEX_E_OK;
}

TDisNetAddrMapEntry* TDisNetAddrMap_Insert(TDisNetAddrMap* map, const TNetAddr* ip) {
  if (map == nullptr || !DisNetAddrMap_IsValidIp(ip)) {
    KEX_LOG(KEX_LOG_WARN, map != nullptr ? map->logFunction : "TDisNetAddrMap_Insert", "invalid IP address.");
    return nullptr;
  }
  int32_t bucket = -1;
  if (THashIndex_Find(&map->index, ip, &bucket) != nullptr) {
    KEX_LOG(KEX_LOG_WARN, map->logFunction, "already inserted");
    return nullptr;
  }
  if (map->list.count >= map->limit) {
    if (!map->limitLogged) {
      KEX_LOG(KEX_LOG_WARN, map->logFunction, "%s is full; limit=[%d]", map->logKind, map->limit);
      map->limitLogged = true;
    }
    return nullptr;
  }
  TDisNetAddrMapEntry fresh{};
  fresh.ip = *ip;
  fresh.createTime = kexGetTickCountPeer();
  fresh.updateTime = fresh.createTime;
  ListNode* node = TGenericList_Append(&map->list, &fresh);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, map->logFunction, "TGenericList_Append");
    return nullptr;
  }
  auto* entry = TGenericList_Item<TDisNetAddrMapEntry>(node);
  entry->node = node;
  THashIndex_Link(&map->index, bucket, node);
  return entry;
}

TDisNetAddrMapEntry* TDisNetAddrMap_InsertPayload(TDisNetAddrMap* map, const TNetAddr* ip, void* payload) {
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Insert(map, ip);
  if (entry != nullptr) {
    entry->payload = payload;
  } else if (payload != nullptr && map != nullptr && map->payloadFree != nullptr) {
    map->payloadFree(payload);
  }
  return entry;
}

TDisNetAddrMapEntry* TDisNetAddrMap_Lookup(const TDisNetAddrMap* map, const TNetAddr* ip) {
  if (map == nullptr || !DisNetAddrMap_IsValidIp(ip)) return nullptr;
  ListNode* node = THashIndex_Find(&map->index, ip, nullptr);
  return node != nullptr ? TGenericList_Item<TDisNetAddrMapEntry>(node) : nullptr;
}

void TDisNetAddrMap_RemoveEntry(TDisNetAddrMap* map, TDisNetAddrMapEntry* entry) {
  if (map == nullptr || entry == nullptr) return;
  ListNode* node = entry->node;
  DeleteRecordAndPayload(map, entry);
  THashIndex_Unlink(&map->index, node);
  TGenericList_Remove(&map->list, node);
  if (map->list.count < map->limit) map->limitLogged = false;
}

KEX_RESULT TDisNetAddrMap_Remove(TDisNetAddrMap* map, const TNetAddr* ip) {
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(map, ip);
  if (entry == nullptr) return KEX_E_NOTFOUND;
  TDisNetAddrMap_RemoveEntry(map, entry);
  return KEX_E_OK;
}

void TDisNetAddrMap_RemoveAll(TDisNetAddrMap* map) {
  if (map == nullptr) return;
  for (ListNode* node = TList_First(&map->list); node != nullptr; node = TList_Next(&map->list, node)) {
    DeleteRecordAndPayload(map, TGenericList_Item<TDisNetAddrMapEntry>(node));
  }
  TGenericList_MakeEmpty(&map->list);
  THashIndex_Clear(&map->index);
  map->limitLogged = false;
}

int32_t TDisNetAddrMap_Count(const TDisNetAddrMap* map) { return map != nullptr ? map->list.count : 0; }

TDisNetAddrMapEntry* TDisNetAddrMap_Next(const TDisNetAddrMap* map, const TDisNetAddrMapEntry* entry) {
  if (map == nullptr) return nullptr;
  ListNode* node = entry == nullptr ? TList_First(&map->list) : TList_Next(&map->list, entry->node);
  return node != nullptr ? TGenericList_Item<TDisNetAddrMapEntry>(node) : nullptr;
}

KEX_RESULT TDisNetAddrMapEntry_SetData(TDisNetAddrMapEntry* entry, const TDisData* data) {
  if (entry == nullptr || data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetAddrMapEntry_SetData", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisData* copy = DisData_NewCP(data);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisNetAddrMapEntry_SetData", "DisData_NewCP");
    return KEX_E_NOMEM;
  }
  DeleteRecord(entry);
  entry->data = copy;
  entry->updateTime = kexGetTickCountPeer();
  return KEX_E_OK;
}

TDisData* TDisNetAddrMapEntry_GetData(const TDisNetAddrMapEntry* entry) {
  return entry != nullptr ? entry->data : nullptr;
}
