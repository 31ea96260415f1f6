// TList linking rules, value lists, integer and string lists, and buffers.
#include <gtest/gtest.h>

#include <vector>

#include "dis/base/buffer.h"
#include "dis/base/generic_list.h"
#include "dis/base/int_list.h"
#include "dis/base/string_list.h"
#include "dis/base/tlist.h"
#include "log_capture.h"

namespace {

// Items of the list from head to tail, checked against the back links too.
std::vector<int> Items(const TList& list) {
  std::vector<int> forward, backward;
  for (ListNode* n = list.head; n != nullptr; n = n->next) forward.push_back(*static_cast<int*>(n->item));
  for (ListNode* n = list.tail; n != nullptr; n = n->prev) backward.insert(backward.begin(), *static_cast<int*>(n->item));
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(static_cast<int>(forward.size()), list.count);
  return forward;
}

TEST(TList, InsertAndChainPositions) {
  int v[6] = {0, 1, 2, 3, 4, 5};
  TList list;
  ASSERT_TRUE(TList_Initialize(&list));
  ListNode* n1 = TList_InsertAfter(&list, &v[1]);
  ListNode* n3 = TList_InsertAfter(&list, &v[3]);
  TList_InsertBefore(&list, n3, &v[2]);
  TList_InsertBefore(&list, nullptr, &v[0]);
  EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2, 3}));

  // Moving a linked node keeps the count; chaining after itself does nothing.
  TList_ChainAfter(&list, nullptr, n1);
  EXPECT_EQ(Items(list), (std::vector<int>{0, 2, 3, 1}));
  TList_ChainBefore(&list, nullptr, n1);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 0, 2, 3}));
  TList_ChainAfter(&list, n1, n1);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 0, 2, 3}));
  TList_ChainAfter(&list, n3, n1);
  EXPECT_EQ(Items(list), (std::vector<int>{0, 2, 3, 1}));

  ListNode* loose = ListNode_New(&v[5]);
  TList_ChainBefore(&list, n3, loose);
  EXPECT_EQ(Items(list), (std::vector<int>{0, 2, 5, 3, 1}));
  EXPECT_EQ(loose->chained, 1);
  TList_Remove(&list, loose);
  EXPECT_EQ(Items(list), (std::vector<int>{0, 2, 3, 1}));
  TList_MakeEmpty(&list);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.count, 0);
}

TEST(TList, UnchainingAnUnlinkedNodeIsLoggedAndHarmless) {
  int v = 7;
  TList list;
  TList_Initialize(&list);
  TList_InsertAfter(&list, &v);
  ListNode* loose = ListNode_New(&v);
  LogCapture log;
  TList_Unchain(&list, loose);
  EXPECT_EQ(list.count, 1);
  EXPECT_TRUE(log.Has("WARN", "TList_Unchain", "Already unchained."));
  TList_Remove(&list, loose);
  TList_Finalize(&list);
}

TEST(TGenericList, ElementsAreOwnedCopies) {
  struct Rec {
    int a;
    char tag[8];
  };
  TGenericList list;
  ASSERT_TRUE(TGenericList_Initialize(&list, sizeof(Rec)));
  Rec r{1, "one"};
  ListNode* first = TGenericList_Append(&list, &r);
  r.a = 0;
  TGenericList_InsertBefore(&list, first, &r);
  r.a = 2;
  TGenericList_Append(&list, &r);
  Rec out{};
  ASSERT_TRUE(TGenericList_CopyItem(&list, first, &out));
  EXPECT_EQ(out.a, 1);
  EXPECT_STREQ(out.tag, "one");
  EXPECT_NE(first->item, &r);
  std::vector<int> order;
  for (ListNode* n = TList_First(&list); n != nullptr; n = TList_Next(&list, n)) order.push_back(TGenericList_Item<Rec>(n)->a);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  TGenericList_Remove(&list, first);
  EXPECT_EQ(list.count, 2);
  TGenericList_MakeEmpty(&list);
  EXPECT_EQ(list.count, 0);
  TGenericList_Finalize(&list);
}

TEST(TGenericList, ElementSizeMustBePositiveAndFitSixteenBits) {
  LogCapture log;
  TGenericList list;
  EXPECT_FALSE(TGenericList_Initialize(&list, 0));
  EXPECT_FALSE(TGenericList_Initialize(&list, -4));
  EXPECT_FALSE(TGenericList_Initialize(&list, 70000));
  EXPECT_TRUE(log.Has("WARN", "TGenericList_Initialize", "invalid argument."));
}

TEST(TIntList, ArrayKeepsTheGivenOrder) {
  std::vector<int32_t> ports;
  for (int i = 0; i < 66; ++i) ports.push_back(i * 37 % 1000 + 1);
  TIntList* list = IntList_NewArray(ports.data(), static_cast<int32_t>(ports.size()));
  ASSERT_NE(list, nullptr);
  std::vector<int32_t> back;
  for (ListNode* n = list->head; n != nullptr; n = n->next) back.push_back(TIntList_GetValue(list, n));
  EXPECT_EQ(back, ports);
  TIntList_Delete(list);
}

TEST(TStringList, MakeEmptyDeletesTheStrings) {
  TStringList list;
  TStringList_Initialize(&list);
  TStringList_Append(&list, String_NewCS("a"));
  ListNode* b = TStringList_Append(&list, String_NewCS("b"));
  EXPECT_STREQ(TStringList_GetItem(&list, b)->data, "b");
  TStringList_MakeEmpty(&list);  // leak checkers see the strings freed
  EXPECT_EQ(list.count, 0);
  TStringList_Finalize(&list);
}

TEST(TBuffer, SizesAppendAndSet) {
  TBuffer* zeros = Buffer_New(nullptr, 4);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(zeros->size, 4);
  EXPECT_EQ(std::vector<uint8_t>(zeros->data, zeros->data + 4), std::vector<uint8_t>(4, 0));
  const uint8_t more[] = {1, 2, 3};
  EXPECT_TRUE(TBuffer_Append(zeros, more, 3));
  EXPECT_TRUE(TBuffer_Append(zeros, more, 0));
  EXPECT_EQ(std::vector<uint8_t>(zeros->data, zeros->data + zeros->size), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3}));
  EXPECT_TRUE(TBuffer_SetBytes(zeros, more, 0));  // keeps the old content
  EXPECT_EQ(zeros->size, 7);
  EXPECT_TRUE(TBuffer_SetBytes(zeros, more + 1, 2));
  EXPECT_EQ(std::vector<uint8_t>(zeros->data, zeros->data + zeros->size), (std::vector<uint8_t>{2, 3}));
  TBuffer_Delete(zeros);

  LogCapture log;
  EXPECT_EQ(Buffer_New(more, -1), nullptr);
  EXPECT_TRUE(log.Has("WARN", "Buffer_New", "Invalid buffer size."));
  TBuffer* empty = Buffer_New(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size, 0);
  TBuffer_Delete(empty);
}

}  // namespace
