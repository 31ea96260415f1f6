// Option values shared by the command-line front-ends.
#include "cli/cli_args.h"

#include <cerrno>
#include <cstdlib>

namespace vela {

bool ParseIntArg(const std::string& text, int low, int high, int* out) {
  // Digits with an optional minus: strtol alone would also take blanks and "+".
  if (text.empty() || text.size() > 16 || (text[0] != '-' && (text[0] < '0' || text[0] > '9'))) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

bool ParsePortListArg(const std::string& text, std::vector<int>* out) {
  std::vector<int> ports;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int port = 0;
    if (!ParseIntArg(item, 1, 65535, &port)) return false;
    ports.push_back(port);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *out = std::move(ports);
  return true;
}

bool HasControlCharacter(const std::string& text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace vela
