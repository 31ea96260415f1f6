// Name/value element lists shared by the UPnP and HTTP records: a value list of
// small records holding two owned strings, appended, copied, compared and freed
// in list order. Not part of the records' public interface.
#pragma once

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/mgr/dis_data_util.h"

// Appends an element holding copies of name and value (both required).
template <typename E, TString* E::*kName, TString* E::*kValue>
KEX_RESULT DisDataPairs_Append(TGenericList* list, const TString* name, const TString* value,
                               const char* function) {
  if (list == nullptr || name == nullptr || value == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return KEX_E_INVAL;
  }
  E element{};
  element.*kName = DisData_CopyString(name, function);
  element.*kValue = DisData_CopyString(value, function);
  if (element.*kName == nullptr || element.*kValue == nullptr ||
      TGenericList_Append(list, &element) == nullptr) {
    if (element.*kName != nullptr) KEX_LOG(KEX_LOG_ERROR, function, "TGenericList_Append");
    DisData_FreeString(&(element.*kName));
    DisData_FreeString(&(element.*kValue));
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

// Frees both strings of every element, then empties the list.
template <typename E, TString* E::*kName, TString* E::*kValue>
void DisDataPairs_MakeEmpty(TGenericList* list) {
  for (ListNode* n = TList_First(list); n != nullptr; n = TList_Next(list, n)) {
    E* e = TGenericList_Item<E>(n);
    DisData_FreeString(&(e->*kName));
    DisData_FreeString(&(e->*kValue));
  }
  TGenericList_MakeEmpty(list);
}

// Appends copies of every element of src in order; false on failure.
template <typename E, TString* E::*kName, TString* E::*kValue>
bool DisDataPairs_Copy(TGenericList* dst, const TGenericList* src, const char* function) {
  for (ListNode* n = TList_First(src); n != nullptr; n = TList_Next(src, n)) {
    const E* e = TGenericList_Item<E>(n);
    if (DisDataPairs_Append<E, kName, kValue>(dst, e->*kName, e->*kValue, function) != KEX_E_OK) return false;
  }
  return true;
}

// Same length and, position by position, equal names and values.
template <typename E, TString* E::*kName, TString* E::*kValue>
bool DisDataPairs_Equal(const TGenericList* a, const TGenericList* b) {
  if (a->count != b->count) return false;
  const ListNode* x = TList_First(a);
  const ListNode* y = TList_First(b);
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    const E* ex = TGenericList_Item<E>(x);
    const E* ey = TGenericList_Item<E>(y);
    if (!DisData_StringEqual(ex->*kName, ey->*kName) || !DisData_StringEqual(ex->*kValue, ey->*kValue)) {
      return false;
    }
  }
  return x == nullptr && y == nullptr;
}
