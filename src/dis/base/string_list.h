// TStringList: a pointer list of TString objects. The strings belong to the record
// that holds the list; TStringList_MakeEmpty deletes them all and empties the list.
#pragma once

#include "dis/base/tlist.h"
#include "dis/base/tstring.h"

typedef TList TStringList;

bool TStringList_Initialize(TStringList* list);
// Links `str` at the tail (the list takes no copy); returns its node or null.
ListNode* TStringList_Append(TStringList* list, TString* str);
TString* TStringList_GetItem(const TStringList* list, const ListNode* node);
// Deletes every string, then frees every node.
void TStringList_MakeEmpty(TStringList* list);
void TStringList_Finalize(TStringList* list);
