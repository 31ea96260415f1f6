// TList: node allocation, linking at either end or beside a node, unlinking.
#include "dis/base/tlist.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

// Links an unchained node after `node` (tail when null).
void LinkAfter(TList* list, ListNode* node, ListNode* newNode) {
  if (node == nullptr) node = list->tail;
  newNode->prev = node;
  newNode->next = node != nullptr ? node->next : nullptr;
  if (node == nullptr) {
    list->head = newNode;
  } else {
    node->next = newNode;
  }
  if (newNode->next == nullptr) {
    list->tail = newNode;
  } else {
    newNode->next->prev = newNode;
  }
  newNode->chained = 1;
  list->count++;
}

// Links an unchained node before `node` (head when null).
void LinkBefore(TList* list, ListNode* node, ListNode* newNode) {
  if (node == nullptr) node = list->head;
  newNode->next = node;
  newNode->prev = node != nullptr ? node->prev : nullptr;
  if (node == nullptr) {
    list->tail = newNode;
  } else {
    node->prev = newNode;
  }
  if (newNode->prev == nullptr) {
    list->head = newNode;
  } else {
    newNode->prev->next = newNode;
  }
  newNode->chained = 1;
  list->count++;
}

void FreeNodes(TList* list) {
  ListNode* node = list->head;
  while (node != nullptr) {
    ListNode* next = node->next;
    free(node);
    node = next;
  }
  list->head = list->tail = nullptr;
  list->count = 0;
}

}  // namespace

ListNode* ListNode_New(void* item) {
  ListNode* node = static_cast<ListNode*>(calloc(1, sizeof(ListNode)));
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "ListNode_New", "memory shortage.");
    return nullptr;
  }
  node->item = item;
  return node;
}

bool TList_Initialize(TList* list) {
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TList_Initialize", "invalid argument.");
    return false;
  }
  list->head = list->tail = nullptr;
  list->count = 0;
  return true;
}

void TList_Finalize(TList* list) {
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TList_Finalize", "invalid argument.");
    return;
  }
  FreeNodes(list);
}

void TList_MakeEmpty(TList* list) {
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TList_MakeEmpty", "invalid argument.");
    return;
  }
  FreeNodes(list);
}

ListNode* TList_First(const TList* list) { return list != nullptr ? list->head : nullptr; }

ListNode* TList_Next(const TList* list, const ListNode* node) {
  return list != nullptr && node != nullptr ? node->next : nullptr;
}

void* TList_GetItem(const TList* list, const ListNode* node) {
  return list != nullptr && node != nullptr ? node->item : nullptr;
}

ListNode* TList_InsertAfter(TList* list, void* item) {
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TList_InsertAfter", "invalid argument.");
    return nullptr;
  }
  ListNode* node = ListNode_New(item);
  if (node == nullptr) return nullptr;
  LinkAfter(list, nullptr, node);
  return node;
}

ListNode* TList_InsertBefore(TList* list, ListNode* node, void* item) {
  if (list == nullptr || (node != nullptr && !node->chained)) {
    KEX_LOG(KEX_LOG_WARN, "TList_InsertBefore", "invalid argument.");
    return nullptr;
  }
  ListNode* newNode = ListNode_New(item);
  if (newNode == nullptr) return nullptr;
  LinkBefore(list, node, newNode);
  return newNode;
}

ListNode* TList_ChainAfter(TList* list, ListNode* node, ListNode* newNode) {
  if (list == nullptr || newNode == nullptr || (node != nullptr && !node->chained)) {
    KEX_LOG(KEX_LOG_WARN, "TList_ChainAfter", "invalid argument.");
    return nullptr;
  }
  if (node == newNode) return newNode;
  if (newNode->chained) TList_Unchain(list, newNode);
  LinkAfter(list, node, newNode);
  return newNode;
}

ListNode* TList_ChainBefore(TList* list, ListNode* node, ListNode* newNode) {
  if (list == nullptr || newNode == nullptr || (node != nullptr && !node->chained)) {
    KEX_LOG(KEX_LOG_WARN, "TList_ChainBefore", "invalid argument.");
    return nullptr;
  }
  if (node == newNode) return newNode;
  if (newNode->chained) TList_Unchain(list, newNode);
  LinkBefore(list, node, newNode);
  return newNode;
}

void TList_Unchain(TList* list, ListNode* node) {
  if (list == nullptr || node == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TList_Unchain", "invalid argument.");
    return;
  }
  if (!node->chained) {
    KEX_LOG(KEX_LOG_WARN, "TList_Unchain", "Already unchained.");
    return;
  }
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    list->head = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    list->tail = node->prev;
  }
  node->next = node->prev = nullptr;
  node->chained = 0;
  list->count--;
}

void TList_Remove(TList* list, ListNode* node) {
  if (list == nullptr || node == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TList_Remove", "invalid argument.");
    return;
  }
  if (node->chained) TList_Unchain(list, node);
  free(node);
}
