// DisMgrCache: the managers' shared clear operations.
#include "dis/mgr/mgr_cache.h"

#include "dis/base/kex_log.h"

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
