// TGenericList: a TList whose items are heap copies of fixed-size value records,
// owned by the list. Typed value lists of the engines and managers are this list
// initialised with their record's size.
#pragma once

#include <cstdint>

#include "dis/base/tlist.h"

struct TGenericList : TList {
  int16_t elementSize;  // bytes copied per element, > 0
};

// Empty list of elements of `elementSize` bytes (1 .. 32767); otherwise WARN
// "invalid argument." and false.
bool TGenericList_Initialize(TGenericList* list, int32_t elementSize);
// Frees every element copy, then every node.
void TGenericList_Finalize(TGenericList* list);
void TGenericList_MakeEmpty(TGenericList* list);

// Copies elementSize bytes from `element` into a new node at the tail / before
// `node` (head when null). Returns the node, or null (logged).
ListNode* TGenericList_Append(TGenericList* list, const void* element);
ListNode* TGenericList_InsertBefore(TGenericList* list, ListNode* node, const void* element);
// Copies the node's element to `destination`; false for bad arguments.
bool TGenericList_CopyItem(const TGenericList* list, const ListNode* node, void* destination);
// Frees the element copy and removes the node.
void TGenericList_Remove(TGenericList* list, ListNode* node);

// Typed view of a node's element (the node must belong to a list of T).
template <typename T>
inline T* TGenericList_Item(const ListNode* node) {
  return node != nullptr ? static_cast<T*>(node->item) : nullptr;
}
