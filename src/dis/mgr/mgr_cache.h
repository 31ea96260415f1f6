// The IP-keyed cache operations every manager with a cache offers, written once:
// store (with its created / updated events), clear and clear all. Each manager
// calls these with its own names and texts; its published functions are
// one-line wrappers.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data.h"
#include "dis/mgr/mgr_events.h"
#include "dis/mgr/net_addr_map.h"

// What a store did to the cache.
enum : int32_t {
  DIS_MGR_STORE_UNCHANGED = 0,  // an equal record was cached (or any, with keepFirst)
  DIS_MGR_STORE_CREATED = 1,    // a new entry holds a copy of the record
  DIS_MGR_STORE_UPDATED = 2,    // the entry's record was replaced by a copy
};

// How a manager's cache takes a record, and what it says about it.
struct TDisMgrStoreRule {
  const char* function;     // the name of the log lines, e.g. "TDisSmbMgr_StoreData"
  const char* createdText;  // null, or INFO once a new entry is made (before its record is copied)
  bool keepFirst;           // the first record of an IP stays until cleared: no UPDATED
  // Null, or the manager's INFO lines before a changed record replaces the cached one.
  void (*logChange)(const TDisData* cached, const TDisData* data);
  int32_t createdEvent;  // the manager's events for DIS_MGR_STORE_CREATED and _UPDATED
  int32_t updatedEvent;
};

// Stores a copy of `data` under `ip` and says what it did in *stored. A failed
// insertion: ERROR "TDisNetAddrMap_Insert", KEX_E_GENERIC; a failed copy: ERROR
// "TDisNetAddrMapEntry_SetData" and its code, with a new entry removed again and
// an old one keeping its record.
KEX_RESULT DisMgrCache_Store(TDisNetAddrMap* cache, const TDisMgrStoreRule& rule, const TNetAddr* ip,
                             const TDisData* data, int32_t* stored);

// A manager's StoreData: DisMgrCache_Store into the manager's `cache`, then its
// created or updated event with (a copy of) the IP and the record. KEX_E_INVAL
// with WARN "invalid argument." for a null argument.
template <typename Mgr, typename Data>
KEX_RESULT DisMgrCache_StoreData(Mgr* self, const TDisMgrStoreRule& rule, const TDisMgrEventNames& events,
                                 const TNetAddr* ip, const Data* data) {
  if (self == nullptr || ip == nullptr || data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, rule.function, "invalid argument.");
    return KEX_E_INVAL;
  }
  int32_t stored = DIS_MGR_STORE_UNCHANGED;
  const KEX_RESULT rc = DisMgrCache_Store(&self->cache, rule, ip, data, &stored);
  if (rc != KEX_E_OK || stored == DIS_MGR_STORE_UNCHANGED) return rc;
  // The event's IP is the manager's own copy: `ip` may lie inside the caller's record.
  const TNetAddr eventIp = *ip;
  DisMgrEvents_Raise(self, events, stored == DIS_MGR_STORE_CREATED ? rule.createdEvent : rule.updatedEvent,
                     &eventIp, data);
  return KEX_E_OK;
}

// Removes the entry of `ip`: INFO "entry found. cleared." or "entry not found.
// ignored." under `function`, KEX_E_OK either way; KEX_E_INVAL (WARN) for a null
// cache or IP.
KEX_RESULT DisMgrCache_Clear(TDisNetAddrMap* cache, const TNetAddr* ip, const char* function);
// Removes every entry ("clear all entries."); KEX_E_INVAL (WARN) for a null cache.
KEX_RESULT DisMgrCache_ClearAll(TDisNetAddrMap* cache, const char* function);
