// The listen filter's text, built from the fixed service list and the
// interface's own IPv4 addresses.
#include "netcap/netcap_listen_filter.h"

#include <cstdio>
#include <string>

namespace vela {

namespace {

const char kServices[] =
    "arp or (udp and (port 67 or port 68 or port 137 or port 138 or port 1900 or port 5353 or port 3702))"
    " or (icmp6 and (ip6[40] == 129 or (ip6[40] >= 133 and ip6[40] <= 136)))";

std::string Dotted(uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, a >> 16 & 0xFF, a >> 8 & 0xFF, a & 0xFF);
  return text;
}

}  // namespace

size_t NetcapListenFilter(const NetcapInterfaceFacts* own, char* out, size_t size) {
  if (own == nullptr || out == nullptr) return 0;
  std::string filter = kServices;
  std::string hosts;
  for (size_t i = 0; i < own->ipv4Count && i < NETCAP_MAX_ADDRESSES; ++i) {
    hosts += (hosts.empty() ? "dst host " : " or dst host ") + Dotted(own->ipv4[i].address);
  }
  if (!hosts.empty()) {
    filter += " or (ip and tcp and (tcp[tcpflags] & (tcp-syn|tcp-rst) != 0) and (" + hosts + "))";
  }
  if (filter.size() + 1 > size) return 0;
  std::snprintf(out, size, "%s", filter.c_str());
  return filter.size();
}

}  // namespace vela
