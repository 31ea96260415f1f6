// TGenericList: value lists whose elements are heap copies owned by the list.
#include "dis/base/generic_list.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

namespace {

void* CopyElement(const TGenericList* list, const void* element, const char* function) {
  void* copy = malloc(static_cast<size_t>(list->elementSize));
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, function, "memory shortage.");
    return nullptr;
  }
  memcpy(copy, element, static_cast<size_t>(list->elementSize));
  return copy;
}

void FreeElements(TGenericList* list) {
  for (ListNode* node = list->head; node != nullptr; node = node->next) {
    free(node->item);
    node->item = nullptr;
  }
}

}  // namespace

bool TGenericList_Initialize(TGenericList* list, int32_t elementSize) {
  if (list == nullptr || elementSize <= 0 || elementSize > INT16_MAX) {
    KEX_LOG(KEX_LOG_WARN, "TGenericList_Initialize", "invalid argument.");
    return false;
  }
  TList_Initialize(list);
  list->elementSize = static_cast<int16_t>(elementSize);
  return true;
}

void TGenericList_Finalize(TGenericList* list) {
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TGenericList_Finalize", "invalid argument.");
    return;
  }
  FreeElements(list);
  TList_Finalize(list);
}

void TGenericList_MakeEmpty(TGenericList* list) {
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TGenericList_MakeEmpty", "invalid argument.");
    return;
  }
  FreeElements(list);
  TList_MakeEmpty(list);
}

ListNode* TGenericList_Append(TGenericList* list, const void* element) {
  if (list == nullptr || element == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TGenericList_Append", "invalid argument.");
    return nullptr;
  }
  void* copy = CopyElement(list, element, "TGenericList_Append");
  if (copy == nullptr) return nullptr;
  ListNode* node = TList_InsertAfter(list, copy);
  if (node == nullptr) free(copy);
  return node;
}

ListNode* TGenericList_InsertBefore(TGenericList* list, ListNode* node, const void* element) {
  if (list == nullptr || element == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TGenericList_InsertBefore", "invalid argument.");
    return nullptr;
  }
  void* copy = CopyElement(list, element, "TGenericList_InsertBefore");
  if (copy == nullptr) return nullptr;
  ListNode* newNode = TList_InsertBefore(list, node, copy);
  if (newNode == nullptr) free(copy);
  return newNode;
}

bool TGenericList_CopyItem(const TGenericList* list, const ListNode* node, void* destination) {
  if (list == nullptr || node == nullptr || node->item == nullptr || destination == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TGenericList_CopyItem", "invalid argument.");
    return false;
  }
  memcpy(destination, node->item, static_cast<size_t>(list->elementSize));
  return true;
}

void TGenericList_Remove(TGenericList* list, ListNode* node) {
  if (list == nullptr || node == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TGenericList_Remove", "invalid argument.");
    return;
  }
  free(node->item);
  node->item = nullptr;
  TList_Remove(list, node);
}
