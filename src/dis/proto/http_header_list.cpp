// Header list storage and the "Name: value" line rule.
#include "dis/proto/http_header_list.h"

#include <strings.h>

bool THttpHeaderList_Initialize(THttpHeaderList* list) {
  if (list == nullptr) return false;
  list->items.clear();
  return true;
}

void THttpHeaderList_Finalize(THttpHeaderList* list) {
  if (list != nullptr) std::vector<THttpHeader>().swap(list->items);
}

int THttpHeaderList_Count(const THttpHeaderList* list) {
  return list == nullptr ? 0 : static_cast<int>(list->items.size());
}

const THttpHeader* THttpHeaderList_At(const THttpHeaderList* list, int index) {
  if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->items.size()) return nullptr;
  return &list->items[static_cast<size_t>(index)];
}

const std::string* THttpHeaderList_FindNoCase(const THttpHeaderList* list, std::string_view name) {
  if (list == nullptr) return nullptr;
  for (auto it = list->items.rbegin(); it != list->items.rend(); ++it) {
    if (it->name.size() == name.size() && strncasecmp(it->name.data(), name.data(), name.size()) == 0)
      return &it->value;
  }
  return nullptr;
}

std::string_view HttpText_Trim(std::string_view text) {
  auto control = [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
  };
  while (!text.empty() && control(text.front())) text.remove_prefix(1);
  while (!text.empty() && control(text.back())) text.remove_suffix(1);
  return text;
}

bool THttpHeaderList_AddLine(THttpHeaderList* list, std::string_view line) {
  if (list == nullptr) return false;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = HttpText_Trim(line.substr(0, colon));
  std::string_view value = HttpText_Trim(line.substr(colon + 1));
  list->items.push_back(THttpHeader{std::string(name), std::string(value)});
  return true;
}
