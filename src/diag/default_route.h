// Default gateways per interface, read from the kernel's IPv4 routing table
// (/proc/net/route of the calling process's network namespace).
#pragma once

#include <map>
#include <string>

namespace vela {

// Interface name → dotted IPv4 default gateway; among several default routes
// of one interface the one with the lowest metric wins (the first on a tie).
using DefaultGatewayMap = std::map<std::string, std::string>;

// Parses the text of /proc/net/route. Malformed lines are skipped.
DefaultGatewayMap ParseDefaultGateways(const std::string& route_table_text);

// Reads /proc/net/route; false when it cannot be read (the map is then empty).
bool ReadDefaultGateways(DefaultGatewayMap& gateways);

}  // namespace vela
