// THashIndex: a 256-bucket chained hash index laid over the elements of a
// TGenericList. Each hashed element starts with a link word (a ListNode*) that
// chains the list nodes sharing one bucket; the owning map holds the list, the
// index and the bucket array.
//
// Inserting, as the owning map does it:
//   ListNode* node = TGenericList_Append(&map->list, &element);
//   int32_t bucket;
//   if (THashIndex_Find(&map->index, key, &bucket)) -> key present: remove node again
//   else THashIndex_Link(&map->index, bucket, node);
// Removing: THashIndex_Unlink(&map->index, node) before TGenericList_Remove.
#pragma once

#include <cstdint>

#include "dis/base/tlist.h"

enum : int32_t { THASH_INDEX_BUCKETS = 256 };

typedef const void* (*THashIndexKeyOfElement)(void* context, const void* element);
typedef int32_t (*THashIndexHashOfElement)(void* context, uint32_t user, const void* element);
typedef int32_t (*THashIndexHashOfKey)(void* context, uint32_t user, const void* key);
typedef bool (*THashIndexKeyEquals)(void* context, uint32_t user, const void* element, const void* key);
typedef void* (*THashIndexElementOfNode)(void* context, const ListNode* node);

struct THashIndex {
  ListNode** buckets;    // THASH_INDEX_BUCKETS heads, inside the owning map
  int16_t bucketCount;   // 256
  int16_t mask;          // 255: bucket = hash & mask (hash % count when 0)
  int16_t linkOffset;    // offset of the ListNode* link word inside an element (0)
  void* context;         // the owning map, given to every accessor
  uint32_t userValue;    // 0, given to the hash and equality functions
  THashIndexKeyOfElement keyOfElement;
  THashIndexHashOfElement hashOfElement;
  THashIndexHashOfKey hashOfKey;
  THashIndexKeyEquals keyEquals;
  THashIndexElementOfNode elementOfNode;
};

// Sets the fields and zeroes the 256 buckets. False (WARN) for null arguments.
bool THashIndex_Initialize(THashIndex* index, void* context, THashIndexKeyOfElement keyOfElement,
                           THashIndexHashOfElement hashOfElement, THashIndexHashOfKey hashOfKey,
                           THashIndexKeyEquals keyEquals, THashIndexElementOfNode elementOfNode,
                           ListNode** buckets);
// Zeroes the buckets (after the owning list was emptied).
void THashIndex_Clear(THashIndex* index);
// First node whose element's key equals `key`, or null; the key's bucket is stored
// in *bucket when given.
ListNode* THashIndex_Find(const THashIndex* index, const void* key, int32_t* bucket);
// Makes `node` the head of `bucket` (its element's link word takes the old head).
bool THashIndex_Link(THashIndex* index, int32_t bucket, ListNode* node);
// Unlinks `node` from its bucket's chain; true when it was found there.
bool THashIndex_Unlink(THashIndex* index, ListNode* node);
