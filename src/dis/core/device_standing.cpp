// TDisDeviceStanding on the IP-keyed cache, one small payload per address.
#include "dis/core/device_standing.h"

#include <cstdlib>

namespace {

void FreeEntry(void* payload) { std::free(payload); }

TDisDeviceStandingEntry* Entry(TDisDeviceStanding* standing, const TNetAddr* ip) {
  if (standing == nullptr || !DisNetAddrMap_IsValidIp(ip)) return nullptr;
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(&standing->map, ip);
  if (entry == nullptr) {
    auto* payload = static_cast<TDisDeviceStandingEntry*>(std::calloc(1, sizeof(TDisDeviceStandingEntry)));
    if (payload == nullptr) return nullptr;
    entry = TDisNetAddrMap_InsertPayload(&standing->map, ip, payload);
    if (entry == nullptr) return nullptr;
  }
  return static_cast<TDisDeviceStandingEntry*>(entry->payload);
}

}  // namespace

bool TDisDeviceStanding_Initialize(TDisDeviceStanding* standing) {
  return standing != nullptr &&
         TDisNetAddrMap_InitializeFor(&standing->map, FreeEntry, DIS_NETADDR_MAP_DEFAULT_LIMIT,
                                      "TDisDeviceStanding", "standing table");
}

void TDisDeviceStanding_Finalize(TDisDeviceStanding* standing) {
  if (standing != nullptr) TDisNetAddrMap_Finalize(&standing->map);
}

void TDisDeviceStanding_Clear(TDisDeviceStanding* standing) {
  if (standing != nullptr) TDisNetAddrMap_RemoveAll(&standing->map);
}

TDisDeviceStandingEntry TDisDeviceStanding_Get(const TDisDeviceStanding* standing, const TNetAddr* ip) {
  if (standing == nullptr || !DisNetAddrMap_IsValidIp(ip)) return {};
  const TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(&standing->map, ip);
  if (entry == nullptr || entry->payload == nullptr) return {};
  return *static_cast<const TDisDeviceStandingEntry*>(entry->payload);
}

bool TDisDeviceStanding_Vouch(TDisDeviceStanding* standing, const TNetAddr* ip) {
  TDisDeviceStandingEntry* entry = Entry(standing, ip);
  if (entry == nullptr || entry->vouched) return false;
  entry->vouched = true;
  return true;
}

int32_t TDisDeviceStanding_CountOwnerChange(TDisDeviceStanding* standing, const TNetAddr* ip) {
  TDisDeviceStandingEntry* entry = Entry(standing, ip);
  if (entry == nullptr) return 0;
  if (entry->ownerChanges < INT32_MAX) ++entry->ownerChanges;
  return entry->ownerChanges;
}
