// TDisNetAddrMap: the IP-keyed cache of the managers (DHCP, SMB, HTTP, NBNS,
// SNMP, port scan). 256 buckets over a list of entries kept in insertion order;
// each entry owns a copy of one data record. Bounded: a LAN that floods spoofed
// addresses cannot grow it past its limit.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/hash_index.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data.h"

// Far above any household; a cache refuses new addresses beyond it.
enum : int32_t { DIS_NETADDR_MAP_DEFAULT_LIMIT = 4096 };

struct TDisNetAddrMapEntry {
  ListNode* link;  // bucket chain (the hash index's link word, first)
  ListNode* node;  // this entry's list node
  TNetAddr ip;
  TDisData* data;       // owned copy, or null until set
  uint32_t createTime;  // kexGetTickCountPeer at insertion
  uint32_t updateTime;  // at the last TDisNetAddrMapEntry_SetData
  bool seen;            // seen in the running search (the SNMP cache)
  void* payload;        // the owner's per-entry state, freed by the map's payloadFree
};

typedef void (*TDisNetAddrMapPayloadFree)(void* payload);

struct TDisNetAddrMap {
  TGenericList list;  // TDisNetAddrMapEntry by value, insertion order
  THashIndex index;
  ListNode* buckets[THASH_INDEX_BUCKETS];
  int32_t limit;     // most entries held
  bool limitLogged;  // the WARN for a full cache is written once per filling
  TDisNetAddrMapPayloadFree payloadFree;  // null when entries carry no payload
  const char* logFunction;  // names the insertion's log lines ("TDisNetAddrMap_Insert")
  const char* logKind;      // what is full in them ("cache")
};

// Whether `ip` can be a key: IPv4 or IPv6.
bool DisNetAddrMap_IsValidIp(const TNetAddr* ip);

bool TDisNetAddrMap_Initialize(TDisNetAddrMap* map);
// For a map built on this one, whose entries carry its payloads: freed by
// `payloadFree`, at most `limit` entries, and the insertion's log lines written
// under the owner's function and container names, static strings ("<logKind>
// is full; limit=[%d]"). False (WARN "invalid argument.") for a null argument
// or a limit below 1.
bool TDisNetAddrMap_InitializeFor(TDisNetAddrMap* map, TDisNetAddrMapPayloadFree payloadFree, int32_t limit,
                                  const char* logFunction, const char* logKind);
// Deletes every entry and its record.
void TDisNetAddrMap_Finalize(TDisNetAddrMap* map);
TDisNetAddrMap* DisNetAddrMap_New();
void TDisNetAddrMap_Delete(TDisNetAddrMap* map);
// Maps whose entries carry more than one record set how a payload is freed.
KEX_RESULT TDisNetAddrMap_SetPayloadFree(TDisNetAddrMap* map, TDisNetAddrMapPayloadFree payloadFree);
// Sets the most entries held (at least 1).
KEX_RESULT TDisNetAddrMap_SetLimit(TDisNetAddrMap* map, int32_t limit);

// A new entry for `ip` without a record, or null: WARN "invalid IP address." for
// a family other than 4 or 6, WARN "already inserted" when the IP has an entry
// (which is left unchanged), WARN once "cache is full; limit=[%d]" at the limit.
TDisNetAddrMapEntry* TDisNetAddrMap_Insert(TDisNetAddrMap* map, const TNetAddr* ip);
// TDisNetAddrMap_Insert with `payload` attached to the new entry; when the
// insertion fails the payload is freed (payloadFree; a null map frees nothing)
// and null returned.
TDisNetAddrMapEntry* TDisNetAddrMap_InsertPayload(TDisNetAddrMap* map, const TNetAddr* ip, void* payload);
// The entry of `ip`, or null.
TDisNetAddrMapEntry* TDisNetAddrMap_Lookup(const TDisNetAddrMap* map, const TNetAddr* ip);
// Removes the entry of `ip`, its record and its payload; KEX_E_NOTFOUND when there is none.
KEX_RESULT TDisNetAddrMap_Remove(TDisNetAddrMap* map, const TNetAddr* ip);
// Removes this entry (which must belong to the map) and its record.
void TDisNetAddrMap_RemoveEntry(TDisNetAddrMap* map, TDisNetAddrMapEntry* entry);
void TDisNetAddrMap_RemoveAll(TDisNetAddrMap* map);
int32_t TDisNetAddrMap_Count(const TDisNetAddrMap* map);
// Entries in insertion order: the first when `entry` is null, then the next;
// null at the end. Removing the entry just returned is allowed when the next
// one was taken first.
TDisNetAddrMapEntry* TDisNetAddrMap_Next(const TDisNetAddrMap* map, const TDisNetAddrMapEntry* entry);

// Stores a copy of `data` in the entry, deleting the previous copy, and sets
// the update time. KEX_E_INVAL for null arguments; KEX_E_NOMEM (ERROR
// "DisData_NewCP") when the copy fails, the previous record being kept.
KEX_RESULT TDisNetAddrMapEntry_SetData(TDisNetAddrMapEntry* entry, const TDisData* data);
TDisData* TDisNetAddrMapEntry_GetData(const TDisNetAddrMapEntry* entry);
