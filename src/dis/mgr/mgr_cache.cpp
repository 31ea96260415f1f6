// DisMgrCache: the managers' shared store and clear operations.
#include "dis/mgr/mgr_cache.h"

#include "dis/base/kex_log.h"

KEX_RESULT DisMgrCache_Store(TDisNetAddrMap* cache, const TDisMgrStoreRule& rule, const TNetAddr* ip,
                             const TDisData* data, int32_t* stored) {
  *stored = DIS_MGR_STORE_UNCHANGED;
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(cache, ip);
  if (entry == nullptr) {
    entry = TDisNetAddrMap_Insert(cache, ip);
    if (entry == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, rule.function, "TDisNetAddrMap_Insert");
      return KEX_E_GENERIC;
    }
    if (rule.createdText != nullptr) KEX_LOG(KEX_LOG_INFO, rule.function, "%s", rule.createdText);
    const KEX_RESULT rc = TDisNetAddrMapEntry_SetData(entry, data);
    if (rc != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, rule.function, "TDisNetAddrMapEntry_SetData");
      TDisNetAddrMap_RemoveEntry(cache, entry);
      return rc;
    }
    entry->createTime = entry->updateTime;
    *stored = DIS_MGR_STORE_CREATED;
    return KEX_E_OK;
  }
  if (rule.keepFirst) return KEX_E_OK;
  const TDisData* cached = TDisNetAddrMapEntry_GetData(entry);
  if (TDisData_IsEqual(cached, data)) return KEX_E_OK;
  if (rule.logChange != nullptr) rule.logChange(cached, data);
  const KEX_RESULT rc = TDisNetAddrMapEntry_SetData(entry, data);
  if (rc != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, rule.function, "TDisNetAddrMapEntry_SetData");
    return rc;
  }
  *stored = DIS_MGR_STORE_UPDATED;
  return KEX_E_OK;
}

KEX_RESULT DisMgrCache_Clear(TDisNetAddrMap* cache, const TNetAddr* ip, const char* function) {
  if (cache == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "invalid argument.");
    return KEX_E_INVAL;
  }
  if (TDisNetAddrMap_Remove(cache, ip) == KEX_E_OK) {
    KEX_LOG(KEX_LOG_INFO, function, "entry found. cleared.");
  } else {
    KEX_LOG(KEX_LOG_INFO, function, "entry not found. ignored.");
  }
  return KEX_E_OK;
}

KEX_RESULT DisMgrCache_ClearAll(TDisNetAddrMap* cache, const char* function) {
  if (cache == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_LOG(KEX_LOG_INFO, function, "clear all entries.");
  TDisNetAddrMap_RemoveAll(cache);
  return KEX_E_OK;
}
