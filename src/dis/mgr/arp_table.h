// TDisArpTable: the ARP manager's table, keyed by MAC address (256 buckets over
// the hash of the MAC's text form, keys compared as 6 raw bytes), each entry
// holding the IPv4 addresses seen with that MAC and when each was last seen.
// Bounded in MACs, in addresses per MAC and in addresses overall, so that a
// device flooding ARP from random MACs or spoofed addresses cannot grow it.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/hash_index.h"
#include "dis/base/net_addr.h"

// Far above any household.
enum : int32_t {
  DIS_ARP_TABLE_MAC_LIMIT = 4096,     // entries (MAC addresses)
  DIS_ARP_TABLE_IP_LIMIT = 16,        // records per entry
  DIS_ARP_TABLE_RECORD_LIMIT = 8192,  // records in the whole table
};

// One (MAC, IP) pair of an entry.
struct TDisArpRecord {
  TNetAddr ip;
  uint32_t lastSeen;  // system millisecond clock at the last sighting
};

struct TDisArpTableEntry {
  ListNode* link;  // bucket chain (the hash index's link word, first)
  ListNode* node;  // this entry's list node
  uint8_t mac[6];
  TGenericList records;  // TDisArpRecord, each IP at most once
};

struct TDisArpTable {
  TGenericList list;  // TDisArpTableEntry by value, insertion order
  THashIndex index;
  ListNode* buckets[THASH_INDEX_BUCKETS];
  int32_t recordCount;
  int32_t macLimit;
  int32_t ipLimit;
  int32_t recordLimit;
  bool macLimitLogged;  // each WARN once per filling
  bool ipLimitLogged;
  bool recordLimitLogged;
};

bool TDisArpTable_Initialize(TDisArpTable* table);
void TDisArpTable_Finalize(TDisArpTable* table);
// Sets the three bounds (each at least 1).
bool TDisArpTable_SetLimits(TDisArpTable* table, int32_t macLimit, int32_t ipLimit, int32_t recordLimit);

// The entry of `mac`, or null; allocates nothing.
TDisArpTableEntry* TDisArpTable_Find(const TDisArpTable* table, const uint8_t mac[6]);
// A new entry without records for a MAC that has none, or null (WARN once
// "ARP table is full; limit=[%d]" at the bound).
TDisArpTableEntry* TDisArpTable_Insert(TDisArpTable* table, const uint8_t mac[6]);
// True when one more record may be added to this entry (WARN once at a bound).
bool TDisArpTable_CanAddRecord(TDisArpTable* table, const TDisArpTableEntry* entry);
// The record of `ip` in the entry, or null.
TDisArpRecord* TDisArpTableEntry_FindRecord(const TDisArpTableEntry* entry, const TNetAddr* ip);
// Appends (ip, now); null on a bound or allocation failure.
TDisArpRecord* TDisArpTable_AddRecord(TDisArpTable* table, TDisArpTableEntry* entry, const TNetAddr* ip,
                                      uint32_t now);
// Removes the record of `ip`; false when the entry has none.
bool TDisArpTable_RemoveRecord(TDisArpTable* table, TDisArpTableEntry* entry, const TNetAddr* ip);
void TDisArpTable_RemoveEntry(TDisArpTable* table, TDisArpTableEntry* entry);
void TDisArpTable_RemoveAll(TDisArpTable* table);
int32_t TDisArpTable_Count(const TDisArpTable* table);
// Entries in insertion order (first when `entry` is null); null at the end.
TDisArpTableEntry* TDisArpTable_Next(const TDisArpTable* table, const TDisArpTableEntry* entry);
