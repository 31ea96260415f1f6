// THashIndex: bucket selection, chain walk, head insertion and unlinking. The
// chain link of each element is a ListNode* stored at linkOffset in the element.
#include "dis/base/hash_index.h"

#include <cstring>

#include "dis/base/kex_log.h"

namespace {

ListNode* LinkOf(const THashIndex* index, const ListNode* node) {
  const void* element = index->elementOfNode(index->context, node);
  ListNode* next = nullptr;
  memcpy(&next, static_cast<const char*>(element) + index->linkOffset, sizeof next);
  return next;
}

void SetLinkOf(const THashIndex* index, const ListNode* node, ListNode* next) {
  void* element = index->elementOfNode(index->context, node);
  memcpy(static_cast<char*>(element) + index->linkOffset, &next, sizeof next);
}

int32_t BucketOf(const THashIndex* index, int32_t hash) {
  uint32_t h = static_cast<uint32_t>(hash);
  if (index->mask != 0) return static_cast<int32_t>(h & static_cast<uint32_t>(index->mask));
  return static_cast<int32_t>(h % static_cast<uint32_t>(index->bucketCount));
}

}  // namespace

bool THashIndex_Initialize(THashIndex* index, void* context, THashIndexKeyOfElement keyOfElement,
                           THashIndexHashOfElement hashOfElement, THashIndexHashOfKey hashOfKey,
                           THashIndexKeyEquals keyEquals, THashIndexElementOfNode elementOfNode,
                           ListNode** buckets) {
  if (index == nullptr || hashOfElement == nullptr || hashOfKey == nullptr || keyEquals == nullptr ||
      elementOfNode == nullptr || buckets == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "THashIndex_Initialize", "invalid argument.");
    return false;
  }
  index->buckets = buckets;
  index->bucketCount = THASH_INDEX_BUCKETS;
  index->mask = THASH_INDEX_BUCKETS - 1;
  index->linkOffset = 0;
  index->context = context;
  index->userValue = 0;
  index->keyOfElement = keyOfElement;
  index->hashOfElement = hashOfElement;
  index->hashOfKey = hashOfKey;
  index->keyEquals = keyEquals;
  index->elementOfNode = elementOfNode;
  THashIndex_Clear(index);
  return true;
}

void THashIndex_Clear(THashIndex* index) {
  if (index == nullptr || index->buckets == nullptr) return;
  memset(index->buckets, 0, sizeof(ListNode*) * static_cast<size_t>(index->bucketCount));
}

ListNode* THashIndex_Find(const THashIndex* index, const void* key, int32_t* bucket) {
  if (index == nullptr || index->buckets == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "THashIndex_Find", "invalid argument.");
    return nullptr;
  }
  int32_t b = BucketOf(index, index->hashOfKey(index->context, index->userValue, key));
  if (bucket != nullptr) *bucket = b;
  for (ListNode* node = index->buckets[b]; node != nullptr; node = LinkOf(index, node)) {
    const void* element = index->elementOfNode(index->context, node);
    if (index->keyEquals(index->context, index->userValue, element, key)) return node;
  }
  return nullptr;
}

bool THashIndex_Link(THashIndex* index, int32_t bucket, ListNode* node) {
  if (index == nullptr || index->buckets == nullptr || node == nullptr || bucket < 0 ||
      bucket >= index->bucketCount) {
    KEX_LOG(KEX_LOG_WARN, "THashIndex_Link", "invalid argument.");
    return false;
  }
  SetLinkOf(index, node, index->buckets[bucket]);
  index->buckets[bucket] = node;
  return true;
}

bool THashIndex_Unlink(THashIndex* index, ListNode* node) {
  if (index == nullptr || index->buckets == nullptr || node == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "THashIndex_Unlink", "invalid argument.");
    return false;
  }
  const void* element = index->elementOfNode(index->context, node);
  int32_t b = BucketOf(index, index->hashOfElement(index->context, index->userValue, element));
  ListNode* prev = nullptr;
  for (ListNode* cur = index->buckets[b]; cur != nullptr; prev = cur, cur = LinkOf(index, cur)) {
    if (cur != node) continue;
    ListNode* next = LinkOf(index, cur);
    if (prev == nullptr) {
      index->buckets[b] = next;
    } else {
      SetLinkOf(index, prev, next);
    }
    SetLinkOf(index, cur, nullptr);
    return true;
  }
  return false;
}
