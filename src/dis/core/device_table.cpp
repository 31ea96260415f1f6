// TDisDeviceTable on the IP-keyed cache: each entry's record is the device's ARP pair.
#include "dis/core/device_table.h"

#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/mgr/dis_data_arp.h"

namespace {

bool KeyOk(const TNetAddr* ip) {
  if (DisNetAddrMap_IsValidIp(ip)) return true;
  KEX_LOG(KEX_LOG_ERROR, "TDisDeviceTable", "TDisDeviceTableKey_Init");
  return false;
}

}  // namespace

bool TDisDeviceTable_Initialize(TDisDeviceTable* table) {
  return table != nullptr && TDisNetAddrMap_Initialize(&table->map);
}

void TDisDeviceTable_Finalize(TDisDeviceTable* table) {
  if (table != nullptr) TDisNetAddrMap_Finalize(&table->map);
}

KEX_RESULT TDisDeviceTable_Lookup(const TDisDeviceTable* table, const TNetAddr* ip, uint8_t mac[6]) {
  if (table == nullptr) return KEX_E_INVAL;
  if (!KeyOk(ip)) return KEX_E_GENERIC;
  const TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(&table->map, ip);
  if (entry == nullptr || entry->data == nullptr) return KEX_E_NOTFOUND;
  if (mac != nullptr) std::memcpy(mac, static_cast<const TDisArpData*>(entry->data)->mac, 6);
  return KEX_E_OK;
}

KEX_RESULT TDisDeviceTable_Store(TDisDeviceTable* table, const TNetAddr* ip, const uint8_t mac[6]) {
  if (table == nullptr || mac == nullptr) return KEX_E_INVAL;
  if (!KeyOk(ip)) return KEX_E_GENERIC;
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(&table->map, ip);
  const bool created = entry == nullptr;
  if (created) entry = TDisNetAddrMap_Insert(&table->map, ip);
  if (entry == nullptr) return KEX_E_GENERIC;
  TDisArpData* pair = DisArpData_New(mac, ip);
  const KEX_RESULT result = pair != nullptr ? TDisNetAddrMapEntry_SetData(entry, pair) : KEX_E_NOMEM;
  if (pair != nullptr) TDisArpData_Delete(pair);
  if (result != KEX_E_OK) {
    if (created) TDisNetAddrMap_RemoveEntry(&table->map, entry);
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisDeviceTable_Remove(TDisDeviceTable* table, const TNetAddr* ip) {
  if (table == nullptr) return KEX_E_INVAL;
  return TDisNetAddrMap_Remove(&table->map, ip);
}

void TDisDeviceTable_Clear(TDisDeviceTable* table) {
  if (table != nullptr) TDisNetAddrMap_RemoveAll(&table->map);
}

int32_t TDisDeviceTable_Length(const TDisDeviceTable* table) {
  return table != nullptr ? TDisNetAddrMap_Count(&table->map) : 0;
}
