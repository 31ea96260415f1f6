// OuiRegistry: the organisation that the IEEE registered for the first three
// bytes of a MAC address (MA-L), read from Debian's ieee-data "oui.txt".
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace vela {

inline constexpr const char* kDefaultOuiFile = "/usr/share/ieee-data/oui.txt";

class OuiRegistry {
 public:
  // Reads the "XX-XX-XX   (hex)   Organisation" lines of PATH. False (with
  // *error set) when the file cannot be read, is larger than the registry can
  // be, or holds no assignment at all.
  bool Load(const std::string& path, std::string* error);

  // The organisation of MAC ("00:11:32:..." or "00-11-32-..."); empty when the
  // prefix is not registered, the text is no MAC, or the address is locally
  // administered (randomised phones, virtual machines).
  std::string Vendor(const std::string& mac) const;

  size_t size() const { return vendors_.size(); }
  void Add(uint32_t prefix, std::string organisation) { vendors_[prefix] = std::move(organisation); }

 private:
  std::unordered_map<uint32_t, std::string> vendors_;
};

}  // namespace vela
