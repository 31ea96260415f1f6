// Hex-STRING decoding: byte pairs after the marker, separated by white space
// (Net-SNMP breaks long values into lines of 16 bytes), up to 512 bytes.
#include "app/hex_string_name.h"

#include "dis/base/tstring.h"

namespace vela {
namespace {

constexpr char kMarker[] = "Hex-STRING:";
constexpr size_t kMaxBytes = 512;

}  // namespace

bool DecodeHexStringName(const std::string& value, std::string* name) {
  const size_t at = value.find(kMarker);
  if (at == std::string::npos) return false;
  std::string bytes;
  size_t i = at + sizeof kMarker - 1;
  while (bytes.size() < kMaxBytes) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\n' || value[i] == '\r' || value[i] == '\t')) ++i;
    if (i + 1 >= value.size()) break;
    const int hi = String_HexDigitValue(value[i]), lo = String_HexDigitValue(value[i + 1]);
    if (hi < 0 || lo < 0) break;  // the octets end where the pairs do
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  const size_t comma = bytes.find(',');
  name->assign(bytes, 0, comma == std::string::npos ? bytes.size() : comma);
  return true;
}

}  // namespace vela
