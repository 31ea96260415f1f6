// TIntList: the value list of 32-bit integers.
#include "dis/base/int_list.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

bool TIntList_Initialize(TIntList* list) { return TGenericList_Initialize(list, sizeof(int32_t)); }

void TIntList_Finalize(TIntList* list) { TGenericList_Finalize(list); }

TIntList* IntList_New() {
  TIntList* list = static_cast<TIntList*>(calloc(1, sizeof(TIntList)));
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "IntList_New", "memory shortage.");
    return nullptr;
  }
  if (!TIntList_Initialize(list)) {
    KEX_LOG(KEX_LOG_ERROR, "IntList_New", "TIntList_Initialize");
    free(list);
    return nullptr;
  }
  return list;
}

TIntList* IntList_NewArray(const int32_t* values, int32_t count) {
  if ((values == nullptr && count > 0) || count < 0) {
    KEX_LOG(KEX_LOG_WARN, "IntList_NewArray", "invalid argument.");
    return nullptr;
  }
  TIntList* list = IntList_New();
  if (list == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (TIntList_Append(list, values[i]) == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "IntList_NewArray", "TIntList_Append");
      TIntList_Delete(list);
      return nullptr;
    }
  }
  return list;
}

void TIntList_Delete(TIntList* list) {
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TIntList_Delete", "invalid argument.");
    return;
  }
  TGenericList_Finalize(list);
  free(list);
}

ListNode* TIntList_Append(TIntList* list, int32_t value) { return TGenericList_Append(list, &value); }

int32_t TIntList_GetValue(const TIntList* list, const ListNode* node) {
  int32_t value = 0;
  TGenericList_CopyItem(list, node, &value);
  return value;
}
