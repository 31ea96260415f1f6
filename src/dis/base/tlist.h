// TList: the intrusive doubly linked list of the library, with its node ListNode.
// The list never frees the items its nodes point to.
#pragma once

#include <cstdint>

struct ListNode {
  ListNode* next;   // null at the tail
  ListNode* prev;   // null at the head
  void* item;       // the element; never freed by the list
  uint8_t chained;  // 1 while linked into a list
};

struct TList {
  ListNode* head;
  ListNode* tail;
  int32_t count;  // number of linked nodes
};

// New unchained node holding `item`; null (FATAL logged) on allocation failure.
ListNode* ListNode_New(void* item);

bool TList_Initialize(TList* list);
// Frees every node (never the items).
void TList_Finalize(TList* list);
// Frees every node and resets head, tail and count.
void TList_MakeEmpty(TList* list);

ListNode* TList_First(const TList* list);
ListNode* TList_Next(const TList* list, const ListNode* node);
void* TList_GetItem(const TList* list, const ListNode* node);

// New node holding `item`, linked at the tail; null on failure.
ListNode* TList_InsertAfter(TList* list, void* item);
// New node linked before `node`, or at the head when `node` is null.
ListNode* TList_InsertBefore(TList* list, ListNode* node, void* item);
// Links an existing node after `node` (at the tail when null). A node still linked
// in this list is moved; chaining a node after itself does nothing.
ListNode* TList_ChainAfter(TList* list, ListNode* node, ListNode* newNode);
// The same, before `node` (at the head when null).
ListNode* TList_ChainBefore(TList* list, ListNode* node, ListNode* newNode);
// Unlinks the node; a node that is not linked logs WARN "Already unchained.".
void TList_Unchain(TList* list, ListNode* node);
// Unchains and frees the node (not its item).
void TList_Remove(TList* list, ListNode* node);
