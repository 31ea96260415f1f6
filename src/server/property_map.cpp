// Typed reads and the redacting description of the property map.
#include "server/property_map.h"

#include <algorithm>
#include <cctype>

namespace vela {

const PropertyValue* PropertyMap::Find(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

int32_t PropertyMap::GetInt(const std::string& name, int32_t def) const {
  const PropertyValue* v = Find(name);
  if (v == nullptr) return def;
  if (auto p = std::get_if<int32_t>(v)) return *p;
  if (auto p = std::get_if<int64_t>(v)) return static_cast<int32_t>(*p);
  return def;
}

int64_t PropertyMap::GetInt64(const std::string& name, int64_t def) const {
  const PropertyValue* v = Find(name);
  if (v == nullptr) return def;
  if (auto p = std::get_if<int64_t>(v)) return *p;
  if (auto p = std::get_if<int32_t>(v)) return *p;
  return def;
}

bool PropertyMap::GetBool(const std::string& name, bool def) const {
  const PropertyValue* v = Find(name);
  if (v == nullptr) return def;
  if (auto p = std::get_if<bool>(v)) return *p;
  return def;
}

std::string PropertyMap::GetText(const std::string& name, const std::string& def) const {
  const PropertyValue* v = Find(name);
  if (v == nullptr) return def;
  if (auto p = std::get_if<std::string>(v)) return *p;
  return def;
}

static bool IsSecretName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.find("pass") != std::string::npos;
}

std::string PropertyMap::Describe() const {
  std::string out;
  for (const auto& [name, value] : values_) {
    out += name;
    out += '=';
    if (IsSecretName(name)) {
      out += "***";
    } else if (auto p = std::get_if<int32_t>(&value)) {
      out += std::to_string(*p);
    } else if (auto p = std::get_if<int64_t>(&value)) {
      out += std::to_string(*p);
    } else if (auto p = std::get_if<bool>(&value)) {
      out += *p ? "true" : "false";
    } else {
      out += std::get<std::string>(value);
    }
    out += '\n';
  }
  return out;
}

}  // namespace vela
