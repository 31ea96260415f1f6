// TIntList: a value list of signed 32-bit integers.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"

typedef TGenericList TIntList;

bool TIntList_Initialize(TIntList* list);
void TIntList_Finalize(TIntList* list);
TIntList* IntList_New();
// A list holding the `count` values in order; null (ERROR "TIntList_Append") when
// an append fails, the partial list being deleted.
TIntList* IntList_NewArray(const int32_t* values, int32_t count);
void TIntList_Delete(TIntList* list);
ListNode* TIntList_Append(TIntList* list, int32_t value);
int32_t TIntList_GetValue(const TIntList* list, const ListNode* node);
