// TStringList: the pointer list of TString objects owned by the list's holder.
#include "dis/base/string_list.h"

#include "dis/base/kex_log.h"

bool TStringList_Initialize(TStringList* list) { return TList_Initialize(list); }

ListNode* TStringList_Append(TStringList* list, TString* str) { return TList_InsertAfter(list, str); }

TString* TStringList_GetItem(const TStringList* list, const ListNode* node) {
  return static_cast<TString*>(TList_GetItem(list, node));
}

void TStringList_MakeEmpty(TStringList* list) {
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TStringList_MakeEmpty", "invalid argument.");
    return;
  }
  for (ListNode* node = list->head; node != nullptr; node = node->next) {
    if (node->item != nullptr) TString_Delete(static_cast<TString*>(node->item));
    node->item = nullptr;
  }
  TList_MakeEmpty(list);
}

void TStringList_Finalize(TStringList* list) { TStringList_MakeEmpty(list); }
