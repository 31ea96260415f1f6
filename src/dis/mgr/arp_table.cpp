// TDisArpTable: the MAC-keyed hash index, the record lists and the bounds.
#include "dis/mgr/arp_table.h"

#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/mac_addr.h"
#include "dis/base/tstring.h"

namespace {

// The bucket comes from the hash of the MAC's text form, written on the stack.
int32_t HashOfMac(const uint8_t* mac) {
  char text[KEX_MACADDR_TEXT_SIZE];
  const int32_t length = MacAddr_WriteText(mac, text);
  return String_HashSS(text, length);
}

const void* KeyOf(void*, const void* element) { return static_cast<const TDisArpTableEntry*>(element)->mac; }
int32_t HashOfKey(void*, uint32_t, const void* key) { return HashOfMac(static_cast<const uint8_t*>(key)); }
int32_t HashOfElement(void*, uint32_t, const void* element) {
  return HashOfMac(static_cast<const TDisArpTableEntry*>(element)->mac);
}
bool KeyEquals(void*, uint32_t, const void* element, const void* key) {
  return std::memcmp(static_cast<const TDisArpTableEntry*>(element)->mac, key, 6) == 0;
}
void* ElementOf(void*, const ListNode* node) { return node->item; }

TDisArpTableEntry* EntryOf(const ListNode* node) { return TGenericList_Item<TDisArpTableEntry>(node); }

void RefreshLimitFlags(TDisArpTable* table) {
  if (table->list.count < table->macLimit) table->macLimitLogged = false;
  if (table->recordCount < table->recordLimit) table->recordLimitLogged = false;
}

}  // namespace

bool TDisArpTable_Initialize(TDisArpTable* table) {
  if (table == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpTable_Initialize", "invalid argument.");
    return false;
  }
  std::memset(table, 0, sizeof *table);
  table->macLimit = DIS_ARP_TABLE_MAC_LIMIT;
  table->ipLimit = DIS_ARP_TABLE_IP_LIMIT;
  table->recordLimit = DIS_ARP_TABLE_RECORD_LIMIT;
  if (!TGenericList_Initialize(&table->list, sizeof(TDisArpTableEntry))) return false;
  if (!THashIndex_Initialize(&table->index, table, KeyOf, HashOfElement, HashOfKey, KeyEquals, ElementOf,
                             table->buckets)) {
    TGenericList_Finalize(&table->list);
    return false;
  }
  return true;
}

void TDisArpTable_Finalize(TDisArpTable* table) {
  if (table == nullptr) return;
  TDisArpTable_RemoveAll(table);
  TGenericList_Finalize(&table->list);
}

bool TDisArpTable_SetLimits(TDisArpTable* table, int32_t macLimit, int32_t ipLimit, int32_t recordLimit) {
  if (table == nullptr || macLimit < 1 || ipLimit < 1 || recordLimit < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpTable_SetLimits", "invalid argument.");
    return false;
  }
  table->macLimit = macLimit;
  table->ipLimit = ipLimit;
  table->recordLimit = recordLimit;
  return true;
}

TDisArpTableEntry* TDisArpTable_Find(const TDisArpTable* table, const uint8_t mac[6]) {
  if (table == nullptr || mac == nullptr) return nullptr;
  return EntryOf(THashIndex_Find(&table->index, mac, nullptr));
}

TDisArpTableEntry* TDisArpTable_Insert(TDisArpTable* table, const uint8_t mac[6]) {
  if (table == nullptr || mac == nullptr) return nullptr;
  int32_t bucket = -1;
  if (THashIndex_Find(&table->index, mac, &bucket) != nullptr) return nullptr;
  if (table->list.count >= table->macLimit) {
    if (!table->macLimitLogged) {
      KEX_LOG(KEX_LOG_WARN, "TDisArpTable_Insert", "ARP table is full; limit=[%d]", table->macLimit);
      table->macLimitLogged = true;
    }
    return nullptr;
  }
  TDisArpTableEntry fresh{};
  std::memcpy(fresh.mac, mac, 6);
  ListNode* node = TGenericList_Append(&table->list, &fresh);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpTable_Insert", "TGenericList_Append");
    return nullptr;
  }
  TDisArpTableEntry* entry = EntryOf(node);
  entry->node = node;
  if (!TGenericList_Initialize(&entry->records, sizeof(TDisArpRecord))) {
    TGenericList_Remove(&table->list, node);
    return nullptr;
  }
  THashIndex_Link(&table->index, bucket, node);
  return entry;
}

bool TDisArpTable_CanAddRecord(TDisArpTable* table, const TDisArpTableEntry* entry) {
  if (table == nullptr || entry == nullptr) return false;
  if (entry->records.count >= table->ipLimit) {
    if (!table->ipLimitLogged) {
      KEX_LOG(KEX_LOG_WARN, "TDisArpTable_CanAddRecord", "ARP entry is full; limit=[%d]", table->ipLimit);
      table->ipLimitLogged = true;
    }
    return false;
  }
  if (table->recordCount >= table->recordLimit) {
    if (!table->recordLimitLogged) {
      KEX_LOG(KEX_LOG_WARN, "TDisArpTable_CanAddRecord", "ARP records are full; limit=[%d]",
              table->recordLimit);
      table->recordLimitLogged = true;
    }
    return false;
  }
  return true;
}

TDisArpRecord* TDisArpTableEntry_FindRecord(const TDisArpTableEntry* entry, const TNetAddr* ip) {
  if (entry == nullptr || ip == nullptr) return nullptr;
  for (ListNode* node = TList_First(&entry->records); node != nullptr; node = TList_Next(&entry->records, node)) {
    auto* record = TGenericList_Item<TDisArpRecord>(node);
    if (TNetAddr_IsEqualIP(&record->ip, ip) == 1) return record;
  }
  return nullptr;
}

TDisArpRecord* TDisArpTable_AddRecord(TDisArpTable* table, TDisArpTableEntry* entry, const TNetAddr* ip,
                                      uint32_t now) {
  if (ip == nullptr || !TDisArpTable_CanAddRecord(table, entry)) return nullptr;
  TDisArpRecord fresh{*ip, now};
  ListNode* node = TGenericList_Append(&entry->records, &fresh);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpTable_AddRecord", "TGenericList_Append");
    return nullptr;
  }
  ++table->recordCount;
  return TGenericList_Item<TDisArpRecord>(node);
}

bool TDisArpTable_RemoveRecord(TDisArpTable* table, TDisArpTableEntry* entry, const TNetAddr* ip) {
  if (table == nullptr || entry == nullptr || ip == nullptr) return false;
  for (ListNode* node = TList_First(&entry->records); node != nullptr; node = TList_Next(&entry->records, node)) {
    if (TNetAddr_IsEqualIP(&TGenericList_Item<TDisArpRecord>(node)->ip, ip) == 1) {
      TGenericList_Remove(&entry->records, node);
      --table->recordCount;
      if (entry->records.count < table->ipLimit) table->ipLimitLogged = false;
      RefreshLimitFlags(table);
      return true;
    }
  }
  return false;
}

void TDisArpTable_RemoveEntry(TDisArpTable* table, TDisArpTableEntry* entry) {
  if (table == nullptr || entry == nullptr) return;
  ListNode* node = entry->node;
  table->recordCount -= entry->records.count;
  TGenericList_Finalize(&entry->records);
  THashIndex_Unlink(&table->index, node);
  TGenericList_Remove(&table->list, node);
  RefreshLimitFlags(table);
}

void TDisArpTable_RemoveAll(TDisArpTable* table) {
  if (table == nullptr) return;
  for (ListNode* node = TList_First(&table->list); node != nullptr; node = TList_Next(&table->list, node)) {
    TGenericList_Finalize(&EntryOf(node)->records);
  }
  TGenericList_MakeEmpty(&table->list);
  THashIndex_Clear(&table->index);
  table->recordCount = 0;
  table->macLimitLogged = false;
  table->ipLimitLogged = false;
  table->recordLimitLogged = false;
}

int32_t TDisArpTable_Count(const TDisArpTable* table) { return table != nullptr ? table->list.count : 0; }

TDisArpTableEntry* TDisArpTable_Next(const TDisArpTable* table, const TDisArpTableEntry* entry) {
  if (table == nullptr) return nullptr;
  return EntryOf(entry == nullptr ? TList_First(&table->list) : TList_Next(&table->list, entry->node));
}
