// The clear operations every manager with an IP-keyed cache offers, written once:
// each manager's ClearCache and ClearAllCache call these with its own name.
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/net_addr_map.h"

// Removes the entry of `ip`: INFO "entry found. cleared." or "entry not found.
// ignored." under `function`, KEX_E_OK either way; KEX_E_INVAL (WARN) for a null
// cache or IP.
KEX_RESULT DisMgrCache_Clear(TDisNetAddrMap* cache, const TNetAddr* ip, const char* function);
// Removes every entry ("clear all entries."); KEX_E_INVAL (WARN) for a null cache.
KEX_RESULT DisMgrCache_ClearAll(TDisNetAddrMap* cache, const char* function);
