// TDisActDB: the active service's in-memory record of each device it learned
// of: MAC, the latest record of every data kind, and every collect status.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/core/core_lib.h"
#include "dis/mgr/net_addr_map.h"

struct TDisActDBStatus {
  int32_t status;  // DIS_COLLECT_STATUS_EVENT_DONE / _FAILED
  int32_t kind;
  bool hasPortScanExtra;
  DisPortScanCollectStatus portScan;  // a copy, for the port-scan kind
};

// One device (the payload of its IP's map entry).
struct TDisActDBEntry {
  uint8_t mac[6];
  TDisData* slots[DIS_DATA_TYPE_COUNT];  // latest record per kind; ARP and SSDP stay empty
  TGenericList statuses;                 // TDisActDBStatus, in arrival order
};

// Collect statuses kept per device: a device that keeps failing cannot grow it for ever.
enum : int32_t { DIS_ACT_DB_STATUS_LIMIT = 4096 };

struct TDisActDB {
  TDisNetAddrMap map;
};

TDisActDB* DisActDB_New();
void TDisActDB_Delete(TDisActDB* self);
// KEX_E_INVAL (WARN "invalid ip address.") for an IP that is neither IPv4 nor IPv6.
KEX_RESULT TDisActDB_Register(TDisActDB* self, const TNetAddr* ip, const uint8_t mac[6]);
bool TDisActDB_IsRegistered(const TDisActDB* self, const TNetAddr* ip);
TDisActDBEntry* TDisActDB_Lookup(const TDisActDB* self, const TNetAddr* ip);
// Replaces the slot of the record's kind by a copy; ARP and SSDP records are
// refused with KEX_E_INVAL; KEX_E_NOTFOUND for an unregistered IP.
KEX_RESULT TDisActDB_SetData(TDisActDB* self, const TNetAddr* ip, const TDisData* data);
KEX_RESULT TDisActDB_AddStatus(TDisActDB* self, const TNetAddr* ip, int32_t status, int32_t kind,
                               const DisPortScanCollectStatus* extra);
int32_t TDisActDB_Count(const TDisActDB* self);
