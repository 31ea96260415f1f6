// Property map: a name-to-value map whose values are an integer, a 64-bit integer,
// a boolean or a text. It carries the parameters and the results of the HTTP client
// and the settings of the mail sender.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace vela {

// The four value kinds, in this order: int, 64-bit int, bool, text.
using PropertyValue = std::variant<int32_t, int64_t, bool, std::string>;

class PropertyMap {
 public:
  PropertyMap() = default;
  PropertyMap(std::initializer_list<std::pair<const std::string, PropertyValue>> init)
      : values_(init) {}

  // Sets or replaces a value. Set(name, "text") stores a text, not a bool.
  void Set(const std::string& name, int32_t value) { values_[name] = value; }
  void Set(const std::string& name, int64_t value) { values_[name] = value; }
  void Set(const std::string& name, bool value) { values_[name] = value; }
  void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
  void Set(const std::string& name, const char* value) { values_[name] = std::string(value); }

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  void Remove(const std::string& name) { values_.erase(name); }
  void Clear() { values_.clear(); }
  size_t Size() const { return values_.size(); }

  // Null when the name is absent.
  const PropertyValue* Find(const std::string& name) const;

  // Typed reads with a default for an absent name. A number stored as the other
  // integer kind is converted; a value of an unrelated kind (a text asked for as a
  // number, ...) answers the default.
  int32_t GetInt(const std::string& name, int32_t def = 0) const;
  int64_t GetInt64(const std::string& name, int64_t def = 0) const;
  bool GetBool(const std::string& name, bool def = false) const;
  std::string GetText(const std::string& name, const std::string& def = std::string()) const;

  // True when the name holds a value of kind T.
  template <typename T>
  bool Holds(const std::string& name) const {
    const PropertyValue* v = Find(name);
    return v != nullptr && std::holds_alternative<T>(*v);
  }

  const std::map<std::string, PropertyValue>& Values() const { return values_; }

  // One "name=value" per line for diagnostics. Values whose name contains
  // "password" or "pass" (any case) are written as "***".
  std::string Describe() const;

 private:
  std::map<std::string, PropertyValue> values_;
};

}  // namespace vela
