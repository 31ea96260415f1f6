// TDisDeviceDataListMap: the hash index keyed by the hash of the IP's text, keys
// compared by family and address bytes; entries own their record copies.
#include "dis/core/device_data_list_map.h"

#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data_upnp.h"

namespace {

using Entry = TDisDeviceDataListMapEntry;

int32_t HashOfIp(const TNetAddr* ip) {
  char text[KEX_NETADDR_TEXT_SIZE];
  const int32_t length = TNetAddr_WriteText(ip, text);
  return length < 0 ? 0 : String_HashSS(text, length);
}

const void* KeyOf(void*, const void* element) { return &static_cast<const Entry*>(element)->ip; }
int32_t HashOfKey(void*, uint32_t, const void* key) { return HashOfIp(static_cast<const TNetAddr*>(key)); }
int32_t HashOfElement(void*, uint32_t, const void* element) { return HashOfIp(&static_cast<const Entry*>(element)->ip); }
bool KeyEquals(void*, uint32_t, const void* element, const void* key) {
  return TNetAddr_IsEqualIP(&static_cast<const Entry*>(element)->ip, static_cast<const TNetAddr*>(key)) == 1;
}
void* ElementOf(void*, const ListNode* node) { return node->item; }

void DeleteUpnpList(Entry* entry) {
  for (ListNode* n = TList_First(&entry->upnpList); n != nullptr; n = TList_Next(&entry->upnpList, n)) {
    TDisData_Delete(static_cast<TDisData*>(n->item));
  }
  TList_MakeEmpty(&entry->upnpList);
}

void DeleteSlots(Entry* entry) {
  for (TDisData*& slot : entry->data) {
    if (slot != nullptr) TDisData_Delete(slot);
    slot = nullptr;
  }
}

KEX_RESULT AppendUpnp(Entry* entry, const TDisData* data) {
  for (ListNode* n = TList_First(&entry->upnpList); n != nullptr; n = TList_Next(&entry->upnpList, n)) {
    if (TDisData_IsEqual(static_cast<const TDisData*>(n->item), data)) return KEX_E_OK;  // known already
  }
  if (entry->upnpList.count >= DIS_DEVICE_DATA_LIST_UPNP_LIMIT) {
    if (!entry->upnpFullLogged) {
      KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMapEntry_SetData", "UPnP list is full; limit=[%d]",
              DIS_DEVICE_DATA_LIST_UPNP_LIMIT);
      entry->upnpFullLogged = true;
    }
    return KEX_E_IGNORED;
  }
  TDisData* copy = DisData_NewCP(data);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataListMapEntry_SetData", "DisData_NewCP");
    return KEX_E_GENERIC;
  }
  if (TList_InsertAfter(&entry->upnpList, copy) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataListMapEntry_SetData", "TList_InsertAfter");
    TDisData_Delete(copy);
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

}  // namespace

bool TDisDeviceDataListKey_Init(TNetAddr* key, const TNetAddr* ip) {
  if (key == nullptr || ip == nullptr || (ip->type != KEX_NETADDR_IPV4 && ip->type != KEX_NETADDR_IPV6)) {
    return false;
  }
  *key = *ip;
  return true;
}

bool TDisDeviceDataListMap_Initialize(TDisDeviceDataListMap* map) {
  if (map == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMap_Initialize", "invalid argument.");
    return false;
  }
  std::memset(map, 0, sizeof *map);
  map->limit = DIS_DEVICE_DATA_LIST_DEFAULT_ENTRY_LIMIT;
  if (!TGenericList_Initialize(&map->list, sizeof(Entry))) return false;
  if (!THashIndex_Initialize(&map->index, map, KeyOf, HashOfElement, HashOfKey, KeyEquals, ElementOf,
                             map->buckets)) {
    TGenericList_Finalize(&map->list);
    return false;
  }
  return true;
}

void TDisDeviceDataListMap_Finalize(TDisDeviceDataListMap* map) {
  if (map == nullptr) return;
  for (ListNode* n = TList_First(&map->list); n != nullptr; n = TList_Next(&map->list, n)) {
    Entry* entry = TGenericList_Item<Entry>(n);
    DeleteSlots(entry);
    DeleteUpnpList(entry);
    TList_Finalize(&entry->upnpList);
  }
  TGenericList_Finalize(&map->list);
  THashIndex_Clear(&map->index);
}

KEX_RESULT TDisDeviceDataListMap_SetLimit(TDisDeviceDataListMap* map, int32_t limit) {
  if (map == nullptr || limit < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMap_SetLimit", "invalid argument.");
    return KEX_E_INVAL;
  }
  map->limit = limit;
  return KEX_E_OK;
}

Entry* TDisDeviceDataListMap_Insert(TDisDeviceDataListMap* map, const TNetAddr* ip, const uint8_t mac[6]) {
  TNetAddr key{};
  if (map == nullptr || mac == nullptr || !TDisDeviceDataListKey_Init(&key, ip)) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMap_Insert", "invalid argument.");
    return nullptr;
  }
  int32_t bucket = -1;
  if (THashIndex_Find(&map->index, &key, &bucket) != nullptr) return nullptr;
  if (map->list.count >= map->limit) {
    if (!map->limitLogged) {
      KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMap_Insert", "list is full; limit=[%d]", map->limit);
      map->limitLogged = true;
    }
    return nullptr;
  }
  Entry fresh{};
  ListNode* node = TGenericList_Append(&map->list, &fresh);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataListMap_Insert", "TGenericList_Append");
    return nullptr;
  }
  Entry* entry = TGenericList_Item<Entry>(node);
  entry->node = node;
  entry->ip = key;
  entry->changed = true;
  std::memcpy(entry->mac, mac, 6);
  TList_Initialize(&entry->upnpList);
  THashIndex_Link(&map->index, bucket, node);
  return entry;
}

Entry* TDisDeviceDataListMap_Lookup(const TDisDeviceDataListMap* map, const TNetAddr* ip) {
  TNetAddr key{};
  if (map == nullptr || !TDisDeviceDataListKey_Init(&key, ip)) return nullptr;
  ListNode* node = THashIndex_Find(&map->index, &key, nullptr);
  return node != nullptr ? TGenericList_Item<Entry>(node) : nullptr;
}

int32_t TDisDeviceDataListMap_Count(const TDisDeviceDataListMap* map) { return map != nullptr ? map->list.count : 0; }

Entry* TDisDeviceDataListMap_Next(const TDisDeviceDataListMap* map, const Entry* entry) {
  if (map == nullptr) return nullptr;
  ListNode* node = entry == nullptr ? TList_First(&map->list) : TList_Next(&map->list, entry->node);
  return node != nullptr ? TGenericList_Item<Entry>(node) : nullptr;
}

KEX_RESULT TDisDeviceDataListMapEntry_SetData(Entry* entry, const TDisData* data) {
  if (entry == nullptr || data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMapEntry_SetData", "invalid argument.");
    return KEX_E_INVAL;
  }
  const int32_t type = TDisData_Type(data);
  if (type < 0 || type >= DIS_DATA_TYPE_COUNT) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMapEntry_SetData", "invalid data type; type=[%d]", type);
    return KEX_E_INVAL;
  }
  entry->changed = true;
  if (type == DIS_DATA_TYPE_UPNP) return AppendUpnp(entry, data);
  TDisData* copy = DisData_NewCP(data);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataListMapEntry_SetData", "DisData_NewCP");
    return KEX_E_GENERIC;
  }
  if (entry->data[type] != nullptr) TDisData_Delete(entry->data[type]);
  entry->data[type] = copy;
  return KEX_E_OK;
}

void TDisDeviceDataListMapEntry_ClearData(Entry* entry) {
  if (entry == nullptr) return;
  DeleteSlots(entry);
  entry->changed = true;
}

const TDisData* TDisDeviceDataListMapEntry_GetData(const Entry* entry, int32_t type) {
  if (entry == nullptr || type < 0 || type >= DIS_DATA_TYPE_COUNT) return nullptr;
  return entry->data[type];
}
