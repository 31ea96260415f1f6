// THashIndex over a value list keyed by TString hash: insert by the owning
// map's rule, find, duplicate refusal, unlink, and chains within one bucket.
#include "dis/base/hash_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dis/base/generic_list.h"
#include "dis/base/tstring.h"

namespace {

struct Entry {
  ListNode* link;  // bucket chain; first word of every hashed element
  char key[24];
  int value;
};

struct Map {
  TGenericList list;
  THashIndex index;
  ListNode* buckets[THASH_INDEX_BUCKETS];
  bool forceCollisions = false;
};

int32_t HashKey(void* context, uint32_t, const void* key) {
  if (static_cast<Map*>(context)->forceCollisions) return 7;
  return String_HashSS(static_cast<const char*>(key), static_cast<int32_t>(strlen(static_cast<const char*>(key))));
}
const void* KeyOf(void*, const void* element) { return static_cast<const Entry*>(element)->key; }
int32_t HashElement(void* context, uint32_t user, const void* element) {
  return HashKey(context, user, static_cast<const Entry*>(element)->key);
}
bool Equal(void*, uint32_t, const void* element, const void* key) {
  return strcmp(static_cast<const Entry*>(element)->key, static_cast<const char*>(key)) == 0;
}
void* ElementOf(void*, const ListNode* node) { return node->item; }

class HashIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TGenericList_Initialize(&map.list, sizeof(Entry)));
    ASSERT_TRUE(THashIndex_Initialize(&map.index, &map, KeyOf, HashElement, HashKey, Equal, ElementOf, map.buckets));
  }
  void TearDown() override { TGenericList_Finalize(&map.list); }

  // The owning map's insertion: append, look the key up, link or undo.
  bool Insert(const std::string& key, int value) {
    Entry e{};
    snprintf(e.key, sizeof e.key, "%s", key.c_str());
    e.value = value;
    ListNode* node = TGenericList_Append(&map.list, &e);
    int32_t bucket = -1;
    if (THashIndex_Find(&map.index, e.key, &bucket) != nullptr) {
      TGenericList_Remove(&map.list, node);
      return false;
    }
    return THashIndex_Link(&map.index, bucket, node);
  }
  int Lookup(const std::string& key) {
    ListNode* node = THashIndex_Find(&map.index, key.c_str(), nullptr);
    return node != nullptr ? TGenericList_Item<Entry>(node)->value : -1;
  }
  bool Erase(const std::string& key) {
    ListNode* node = THashIndex_Find(&map.index, key.c_str(), nullptr);
    if (node == nullptr || !THashIndex_Unlink(&map.index, node)) return false;
    TGenericList_Remove(&map.list, node);
    return true;
  }

  Map map{};
};

TEST_F(HashIndexTest, FieldsAndBucketOfAKey) {
  EXPECT_EQ(map.index.bucketCount, 256);
  EXPECT_EQ(map.index.mask, 255);
  EXPECT_EQ(map.index.linkOffset, 0);
  int32_t bucket = -1;
  EXPECT_EQ(THashIndex_Find(&map.index, "abc", &bucket), nullptr);
  EXPECT_EQ(bucket, 225099633 & 255);
}

TEST_F(HashIndexTest, InsertFindRefuseDuplicatesAndErase) {
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(Insert("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), i));
  EXPECT_FALSE(Insert("10.0.0.5", 99));
  EXPECT_EQ(map.list.count, 1000);
  EXPECT_EQ(Lookup("10.0.0.5"), 5);
  EXPECT_EQ(Lookup("10.0.3.231"), 999);
  EXPECT_EQ(Lookup("10.0.9.9"), -1);
  EXPECT_TRUE(Erase("10.0.0.5"));
  EXPECT_FALSE(Erase("10.0.0.5"));
  EXPECT_EQ(Lookup("10.0.0.5"), -1);
  EXPECT_EQ(Lookup("10.0.0.6"), 6);
  EXPECT_EQ(map.list.count, 999);
}

TEST_F(HashIndexTest, OneBucketChainUnlinksHeadMiddleAndTail) {
  map.forceCollisions = true;
  for (const char* k : {"a", "b", "c", "d"}) ASSERT_TRUE(Insert(k, k[0]));
  EXPECT_TRUE(Erase("b"));  // middle of the chain d, c, b, a
  EXPECT_TRUE(Erase("d"));  // head
  EXPECT_TRUE(Erase("a"));  // tail
  EXPECT_EQ(Lookup("c"), 'c');
  EXPECT_EQ(Lookup("a"), -1);
  EXPECT_NE(map.buckets[7], nullptr);
  EXPECT_TRUE(Erase("c"));
  EXPECT_EQ(map.buckets[7], nullptr);
}

}  // namespace
