// Default-gateway lookup over /proc/net/route: one line per route, columns
// Iface, Destination, Gateway, Flags, RefCnt, Use, Metric, Mask (hex fields).
#include "diag/default_route.h"

#include <arpa/inet.h>
#include <net/route.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vela {

namespace {

// A hex column as the kernel prints it; false when it is not one.
bool ParseHex(const std::string& text, unsigned long& value) {
  if (text.empty() || text.size() > 8) return false;
  char* end = nullptr;
  errno = 0;
  value = strtoul(text.c_str(), &end, 16);
  return errno == 0 && end != nullptr && *end == '\0';
}

bool ParseDecimal(const std::string& text, unsigned long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = strtoul(text.c_str(), &end, 10);
  return errno == 0 && end != nullptr && *end == '\0';
}

}  // namespace

DefaultGatewayMap ParseDefaultGateways(const std::string& route_table_text) {
  DefaultGatewayMap gateways;
  std::map<std::string, unsigned long> best_metric;
  std::istringstream lines(route_table_text);
  std::string line;
  bool header = true;
  while (std::getline(lines, line)) {
    if (header) {  // the column titles
      header = false;
      continue;
    }
    std::istringstream columns(line);
    std::vector<std::string> fields;
    std::string field;
    while (columns >> field) fields.push_back(field);
    if (fields.size() < 8) continue;
    unsigned long destination, gateway, flags, metric, mask;
    if (!ParseHex(fields[1], destination) || !ParseHex(fields[2], gateway) ||
        !ParseHex(fields[3], flags) || !ParseDecimal(fields[6], metric) ||
        !ParseHex(fields[7], mask)) {
      continue;
    }
    if (destination != 0 || mask != 0) continue;
    if ((flags & RTF_UP) == 0 || (flags & RTF_GATEWAY) == 0 || gateway == 0) continue;
    const std::string& name = fields[0];
    auto known = best_metric.find(name);
    if (known != best_metric.end() && known->second <= metric) continue;
    // The kernel prints the address in memory order: the value is s_addr as is.
    in_addr address{};
    address.s_addr = static_cast<in_addr_t>(gateway);
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) continue;
    best_metric[name] = metric;
    gateways[name] = text;
  }
  return gateways;
}

bool ReadDefaultGateways(DefaultGatewayMap& gateways) {
  gateways.clear();
  std::ifstream file("/proc/net/route");
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  gateways = ParseDefaultGateways(text.str());
  return true;
}

}  // namespace vela
