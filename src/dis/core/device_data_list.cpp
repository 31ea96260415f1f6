// TDisDeviceDataList: life cycle, network settings and the event-side operations
// (create, fill and empty entries). The document is built in device_data_list_xml.cpp.
#include "dis/core/device_data_list.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

namespace {

KEX_RESULT SetAddr(TNetAddr** slot, const TNetAddr* addr, const char* function) {
  if (addr == nullptr) {
    if (*slot != nullptr) TNetAddr_Delete(*slot);
    *slot = nullptr;
    return KEX_E_OK;
  }
  TNetAddr* copy = NetAddr_New(addr);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, function, "NetAddr_New");
    return KEX_E_INVAL;
  }
  if (*slot != nullptr) TNetAddr_Delete(*slot);
  *slot = copy;
  return KEX_E_OK;
}

}  // namespace

TDisDeviceDataList* DisDeviceDataList_New() {
  auto* self = static_cast<TDisDeviceDataList*>(std::calloc(1, sizeof(TDisDeviceDataList)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisDeviceDataList_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisDeviceDataListMap_Initialize(&self->map)) {
    KEX_LOG(KEX_LOG_ERROR, "DisDeviceDataList_New", "TDisDeviceDataListMap_Initialize");
    std::free(self);
    return nullptr;
  }
  self->detector = CharsetDetector_New();
  if (self->detector == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisDeviceDataList_New", "CharsetDetector_New");
    TDisDeviceDataListMap_Finalize(&self->map);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisDeviceDataList_Delete(TDisDeviceDataList* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_Delete", "invalid argument.");
    return;
  }
  if (self->localAddr != nullptr) TNetAddr_Delete(self->localAddr);
  if (self->subnetMask != nullptr) TNetAddr_Delete(self->subnetMask);
  if (self->detector != nullptr) TCharsetDetector_Delete(self->detector);
  TDisDeviceDataListMap_Finalize(&self->map);
  std::free(self);
}

KEX_RESULT TDisDeviceDataList_SetLocalAddr(TDisDeviceDataList* self, const TNetAddr* addr) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_SetLocalAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  return SetAddr(&self->localAddr, addr, "TDisDeviceDataList_SetLocalAddr");
}

KEX_RESULT TDisDeviceDataList_SetSubnetMask(TDisDeviceDataList* self, const TNetAddr* mask) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_SetSubnetMask", "invalid argument.");
    return KEX_E_INVAL;
  }
  return SetAddr(&self->subnetMask, mask, "TDisDeviceDataList_SetSubnetMask");
}

KEX_RESULT TDisDeviceDataList_SetEnableFormat(TDisDeviceDataList* self, bool enable) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_SetEnableFormat", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->enableFormat = enable;
  return KEX_E_OK;
}

KEX_RESULT TDisDeviceDataList_CreateEntry(TDisDeviceDataList* self, const TNetAddr* ip, const uint8_t mac[6]) {
  if (self == nullptr || ip == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_CreateEntry", "invalid argument.");
    return KEX_E_INVAL;
  }
  TNetAddr key{};
  if (!TDisDeviceDataListKey_Init(&key, ip)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_CreateEntry", "TDisDeviceDataListKey_Init");
    return KEX_E_GENERIC;
  }
  if (TDisDeviceDataListMapEntry* entry = TDisDeviceDataListMap_Lookup(&self->map, &key)) {
    // The address found again with another MAC has a new owner: the entry is
    // that device's now, so nothing of the former owner is sent under its MAC.
    if (std::memcmp(entry->mac, mac, sizeof entry->mac) != 0) {
      TDisDeviceDataListMapEntry_ClearData(entry);
      std::memcpy(entry->mac, mac, sizeof entry->mac);
      KEX_LOG(KEX_LOG_INFO, "TDisDeviceDataList_CreateEntry", "address has a new owner; its entry starts over");
    }
    return KEX_E_OK;
  }
  if (TDisDeviceDataListMap_Insert(&self->map, &key, mac) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_CreateEntry", "TDisDeviceDataListMap_Insert");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisDeviceDataList_SetEntryData(TDisDeviceDataList* self, const TNetAddr* ip, const uint8_t mac[6],
                                           const TDisData* data) {
  if (self == nullptr || ip == nullptr || data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_SetEntryData", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisDeviceDataListMapEntry* entry = TDisDeviceDataListMap_Lookup(&self->map, ip);
  if (entry == nullptr) {
    const KEX_RESULT created = TDisDeviceDataList_CreateEntry(self, ip, mac);
    if (created != KEX_E_OK) return created;
    entry = TDisDeviceDataListMap_Lookup(&self->map, ip);
    if (entry == nullptr) return KEX_E_GENERIC;
  }
  return TDisDeviceDataListMapEntry_SetData(entry, data);
}

KEX_RESULT TDisDeviceDataList_DeleteEntry(TDisDeviceDataList* self, const TNetAddr* ip) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_DeleteEntry", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisDeviceDataListMapEntry* entry = TDisDeviceDataListMap_Lookup(&self->map, ip);
  if (entry == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisDeviceDataList_DeleteEntry", "not found");
    return KEX_E_OK;
  }
  TDisDeviceDataListMapEntry_ClearData(entry);
  return KEX_E_OK;
}
