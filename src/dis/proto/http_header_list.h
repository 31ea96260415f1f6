// THttpHeaderList: response header lines as (name, value) pairs in arrival
// order, shared by the HTTP transfers and the SSDP responses, with the one rule
// both use to turn a "Name: value" line into an entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct THttpHeader {
  std::string name;
  std::string value;
};

struct THttpHeaderList {
  std::vector<THttpHeader> items;
};

bool THttpHeaderList_Initialize(THttpHeaderList* list);
void THttpHeaderList_Finalize(THttpHeaderList* list);
int THttpHeaderList_Count(const THttpHeaderList* list);
// Entry at index, or null outside the list.
const THttpHeader* THttpHeaderList_At(const THttpHeaderList* list, int index);
// Value of the last entry whose name equals `name` ignoring ASCII case, or null.
const std::string* THttpHeaderList_FindNoCase(const THttpHeaderList* list, std::string_view name);

// The text without bytes 1..32 (blanks, tabs, CR, LF) at either end.
std::string_view HttpText_Trim(std::string_view text);

// When `line` contains ':', appends (trimmed text before the first ':',
// trimmed text after it) and returns true; otherwise returns false.
bool THttpHeaderList_AddLine(THttpHeaderList* list, std::string_view line);
