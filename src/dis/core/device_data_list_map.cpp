// TDisDeviceDataListMap on the IP-keyed cache: each entry's payload is a
// TDisDeviceDataListMapEntry owning its record copies.
#include "dis/core/device_data_list_map.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/mgr/dis_data_upnp.h"

namespace {

using Entry = TDisDeviceDataListMapEntry;

Entry* EntryOf(const TDisNetAddrMapEntry* slot) {
  return slot != nullptr ? static_cast<Entry*>(slot->payload) : nullptr;
}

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

void FreeEntry(void* payload) {
  auto* entry = static_cast<Entry*>(payload);
  DeleteSlots(entry);
  DeleteUpnpList(entry);
  std::free(entry);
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
  if (key == nullptr || !DisNetAddrMap_IsValidIp(ip)) return false;
  *key = *ip;
  return true;
}

bool TDisDeviceDataListMap_Initialize(TDisDeviceDataListMap* map) {
  if (map == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMap_Initialize", "invalid argument.");
    return false;
  }
  return TDisNetAddrMap_InitializeFor(&map->map, FreeEntry, DIS_DEVICE_DATA_LIST_DEFAULT_ENTRY_LIMIT,
                                      "TDisDeviceDataListMap_Insert", "list");
}

void TDisDeviceDataListMap_Finalize(TDisDeviceDataListMap* map) {
  if (map != nullptr) TDisNetAddrMap_Finalize(&map->map);
}

KEX_RESULT TDisDeviceDataListMap_SetLimit(TDisDeviceDataListMap* map, int32_t limit) {
  if (map == nullptr || limit < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMap_SetLimit", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisNetAddrMap_SetLimit(&map->map, limit);
}

Entry* TDisDeviceDataListMap_Insert(TDisDeviceDataListMap* map, const TNetAddr* ip, const uint8_t mac[6]) {
  TNetAddr key{};
  if (map == nullptr || mac == nullptr || !TDisDeviceDataListKey_Init(&key, ip)) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataListMap_Insert", "invalid argument.");
    return nullptr;
  }
  if (TDisNetAddrMap_Lookup(&map->map, &key) != nullptr) return nullptr;
  auto* entry = static_cast<Entry*>(std::calloc(1, sizeof(Entry)));
  if (entry == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TDisDeviceDataListMap_Insert", "memory shortage.");
    return nullptr;
  }
  entry->ip = key;
  entry->changed = true;
  std::memcpy(entry->mac, mac, 6);
  TList_Initialize(&entry->upnpList);
  // A full map is logged under this function's name ("list is full; limit=[%d]").
  TDisNetAddrMapEntry* slot = TDisNetAddrMap_InsertPayload(&map->map, &key, entry);
  if (slot == nullptr) return nullptr;  // the map freed the entry
  entry->slot = slot;
  return entry;
}

Entry* TDisDeviceDataListMap_Lookup(const TDisDeviceDataListMap* map, const TNetAddr* ip) {
  TNetAddr key{};
  if (map == nullptr || !TDisDeviceDataListKey_Init(&key, ip)) return nullptr;
  return EntryOf(TDisNetAddrMap_Lookup(&map->map, &key));
}

int32_t TDisDeviceDataListMap_Count(const TDisDeviceDataListMap* map) {
  return map != nullptr ? TDisNetAddrMap_Count(&map->map) : 0;
}

Entry* TDisDeviceDataListMap_Next(const TDisDeviceDataListMap* map, const Entry* entry) {
  if (map == nullptr) return nullptr;
  return EntryOf(TDisNetAddrMap_Next(&map->map, entry != nullptr ? entry->slot : nullptr));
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
