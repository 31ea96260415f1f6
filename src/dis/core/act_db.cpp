// TDisActDB on the IP-keyed cache: each entry's payload is a TDisActDBEntry.
#include "dis/core/act_db.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

namespace {

void FreeEntry(void* payload) {
  auto* entry = static_cast<TDisActDBEntry*>(payload);
  for (TDisData*& slot : entry->slots) {
    if (slot != nullptr) TDisData_Delete(slot);
    slot = nullptr;
  }
  TGenericList_Finalize(&entry->statuses);
  std::free(entry);
}

}  // namespace

TDisActDB* DisActDB_New() {
  auto* self = static_cast<TDisActDB*>(std::calloc(1, sizeof(TDisActDB)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisActDB_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisNetAddrMap_Initialize(&self->map)) {
    std::free(self);
    return nullptr;
  }
  TDisNetAddrMap_SetPayloadFree(&self->map, FreeEntry);
  return self;
}

void TDisActDB_Delete(TDisActDB* self) {
  if (self == nullptr) return;
  TDisNetAddrMap_Finalize(&self->map);
  std::free(self);
}

KEX_RESULT TDisActDB_Register(TDisActDB* self, const TNetAddr* ip, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) return KEX_E_INVAL;
  if (!DisNetAddrMap_IsValidIp(ip)) {
    KEX_LOG(KEX_LOG_WARN, "TDisActDB_Register", "invalid ip address.");
    return KEX_E_INVAL;
  }
  auto* device = static_cast<TDisActDBEntry*>(std::calloc(1, sizeof(TDisActDBEntry)));
  if (device == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TDisActDB_Register", "memory shortage.");
    return KEX_E_NOMEM;
  }
  std::memcpy(device->mac, mac, 6);
  TGenericList_Initialize(&device->statuses, sizeof(TDisActDBStatus));
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Insert(&self->map, ip);
  if (entry == nullptr) {
    FreeEntry(device);
    return KEX_E_GENERIC;
  }
  entry->payload = device;
  return KEX_E_OK;
}

TDisActDBEntry* TDisActDB_Lookup(const TDisActDB* self, const TNetAddr* ip) {
  if (self == nullptr || !DisNetAddrMap_IsValidIp(ip)) return nullptr;
  const TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(&self->map, ip);
  return entry != nullptr ? static_cast<TDisActDBEntry*>(entry->payload) : nullptr;
}

bool TDisActDB_IsRegistered(const TDisActDB* self, const TNetAddr* ip) { return TDisActDB_Lookup(self, ip) != nullptr; }

KEX_RESULT TDisActDB_SetData(TDisActDB* self, const TNetAddr* ip, const TDisData* data) {
  const int32_t kind = TDisData_Type(data);
  if (kind == DIS_DATA_TYPE_ARP || kind == DIS_DATA_TYPE_SSDP || kind >= DIS_DATA_TYPE_COUNT) {
    KEX_LOG(KEX_LOG_WARN, "TDisActDB_SetData", "unsupported data type; [%s]", DisDataType_Name(kind));
    return KEX_E_INVAL;
  }
  TDisActDBEntry* device = TDisActDB_Lookup(self, ip);
  if (device == nullptr) return KEX_E_NOTFOUND;
  TDisData* copy = DisData_NewCP(data);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisActDB_SetData", "DisData_NewCP");
    return KEX_E_GENERIC;
  }
  if (device->slots[kind] != nullptr) TDisData_Delete(device->slots[kind]);
  device->slots[kind] = copy;
  return KEX_E_OK;
}

KEX_RESULT TDisActDB_AddStatus(TDisActDB* self, const TNetAddr* ip, int32_t status, int32_t kind,
                               const DisPortScanCollectStatus* extra) {
  TDisActDBEntry* device = TDisActDB_Lookup(self, ip);
  if (device == nullptr) return KEX_E_NOTFOUND;
  if (device->statuses.count >= DIS_ACT_DB_STATUS_LIMIT) return KEX_E_IGNORED;
  TDisActDBStatus item{};
  item.status = status;
  item.kind = kind;
  if (kind == DIS_DATA_TYPE_PORTSCAN && extra != nullptr) {
    item.hasPortScanExtra = true;
    item.portScan = *extra;
  }
  return TGenericList_Append(&device->statuses, &item) != nullptr ? KEX_E_OK : KEX_E_GENERIC;
}

int32_t TDisActDB_Count(const TDisActDB* self) { return self != nullptr ? TDisNetAddrMap_Count(&self->map) : 0; }
