// OuiRegistry: parses ieee-data's oui.txt line by line (bounded) into a map from
// the 24-bit prefix to the organisation's name.
#include "server/oui_registry.h"

#include <cctype>
#include <fstream>

#include "dis/base/tstring.h"

namespace vela {

namespace {

constexpr std::streamoff kMaxFileBytes = 64 << 20;  // today's file is about 6 MiB

// Three hex byte pairs separated by SEP (or by ':' / '-' when SEP is 0) at the
// start of TEXT; false when they are not there.
bool ParsePrefix(const std::string& text, char sep, uint32_t* prefix) {
  if (text.size() < 8) return false;
  uint32_t v = 0;
  for (int i = 0; i < 3; ++i) {
    const int hi = String_HexDigitValue(text[i * 3]);
    const int lo = String_HexDigitValue(text[i * 3 + 1]);
    if (hi < 0 || lo < 0) return false;
    if (i < 2) {
      const char s = text[i * 3 + 2];
      if (sep != 0 ? s != sep : (s != ':' && s != '-')) return false;
    }
    v = (v << 8) | static_cast<uint32_t>(hi * 16 + lo);
  }
  *prefix = v;
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

bool OuiRegistry::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  if (in.tellg() > kMaxFileBytes) {
    *error = path + " is larger than 64 MiB";
    return false;
  }
  in.seekg(0);
  vendors_.clear();
  std::string line;
  while (std::getline(in, line)) {
    const size_t hex = line.find("(hex)");
    uint32_t prefix = 0;
    if (hex == std::string::npos || !ParsePrefix(line, '-', &prefix)) continue;
    std::string organisation = Trim(line.substr(hex + 5));
    if (!organisation.empty()) vendors_[prefix] = std::move(organisation);
  }
  if (vendors_.empty()) {
    *error = path + " holds no OUI assignment";
    return false;
  }
  return true;
}

std::string OuiRegistry::Vendor(const std::string& mac) const {
  uint32_t prefix = 0;
  if (!ParsePrefix(mac, 0, &prefix)) return {};
  if ((prefix >> 16) & 0x02) return {};  // locally administered: no registered maker
  auto it = vendors_.find(prefix);
  return it != vendors_.end() ? it->second : std::string();
}

}  // namespace vela
