// The kernel's IPv6 neighbour table through libnl-route, the interface's IPv6
// addresses through getifaddrs, and the echoes (to all nodes, to one neighbour)
// through an ICMPv6 socket.
#include "dis/base/peer_neighbor.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/netlink.h>
#include <netlink/route/neighbour.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dis/base/peer_adapter_map.h"
#include "dis/base/peer_icmp.h"

namespace {

bool IfName(const char* deviceName, char (&name)[IF_NAMESIZE]) {
  return deviceName != nullptr && kexDevicePcapNamePeer(deviceName, name, IF_NAMESIZE) && name[0] != '\0';
}

TNetAddr Ipv6Of(const in6_addr& in) {
  TNetAddr addr{};
  addr.type = KEX_NETADDR_IPV6;
  std::memcpy(addr.address, &in, 16);
  return addr;
}

// IPV6_UNICAST_IF of <linux/in6.h>, which cannot be included beside <netinet/in.h>.
constexpr int kIpv6UnicastIf = 76;

bool IsRoutable(const in6_addr& a) { return !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_LOOPBACK(&a); }

struct TableWalk {
  int ifindex;
  TKexNeighbor* out;
  int max;
  int count;
};

void OnNeighbor(struct nl_object* object, void* context) {
  auto* walk = static_cast<TableWalk*>(context);
  auto* neigh = reinterpret_cast<struct rtnl_neigh*>(object);
  if (walk->count >= walk->max || rtnl_neigh_get_ifindex(neigh) != walk->ifindex ||
      rtnl_neigh_get_family(neigh) != AF_INET6) {
    return;
  }
  const int state = rtnl_neigh_get_state(neigh);
  if ((state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT)) == 0) return;
  struct nl_addr* dst = rtnl_neigh_get_dst(neigh);
  struct nl_addr* lladdr = rtnl_neigh_get_lladdr(neigh);
  if (dst == nullptr || lladdr == nullptr || nl_addr_get_family(dst) != AF_INET6 ||
      nl_addr_get_len(dst) != 16 || nl_addr_get_len(lladdr) != 6) {
    return;
  }
  TKexNeighbor& n = walk->out[walk->count++];
  n.addr.type = KEX_NETADDR_IPV6;
  std::memcpy(n.addr.address, nl_addr_get_binary_addr(dst), 16);
  std::memcpy(n.mac, nl_addr_get_binary_addr(lladdr), 6);
  n.router = (rtnl_neigh_get_flags(neigh) & NTF_ROUTER) != 0;
}

// The echo request (identifier, sequence, 8 bytes of zeros) from `source` when
// given, to `to` out of interface `ifindex`; the socket is closed again at once.
int SendEcho(unsigned ifindex, const TNetAddr* source, const sockaddr_in6& to, uint16_t ident, uint16_t seq) {
  const int fd = kexIcmpOpenPeer(KEX_NETADDR_IPV6);
  if (fd < 0) return -1;
  sockaddr_in6 from{};
  from.sin6_family = AF_INET6;
  if (source != nullptr) {
    std::memcpy(&from.sin6_addr, source->address, 16);
    if (IN6_IS_ADDR_LINKLOCAL(&from.sin6_addr)) from.sin6_scope_id = ifindex;
  }
  // The kernel sets a datagram socket's identifier; a raw one sends ours.
  icmp6_hdr echo{};
  echo.icmp6_type = ICMP6_ECHO_REQUEST;
  echo.icmp6_id = htons(ident);
  echo.icmp6_seq = htons(seq);
  uint8_t message[sizeof echo + 8] = {};
  std::memcpy(message, &echo, sizeof echo);
  const int hops = 1;
  // Unicast leaves by this interface whatever the routing table prefers (the
  // option takes the index in network order).
  const uint32_t unicastIf = htonl(ifindex);
  const bool multicast = IN6_IS_ADDR_MULTICAST(&to.sin6_addr);
  const bool routed = multicast ? setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &ifindex, sizeof ifindex) == 0 &&
                                      setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops) == 0
                                : setsockopt(fd, IPPROTO_IPV6, kIpv6UnicastIf, &unicastIf, sizeof unicastIf) == 0;
  int rc = -1;
  if ((source == nullptr || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0) && routed &&
      sendto(fd, message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
          static_cast<ssize_t>(sizeof message)) {
    rc = 0;
  }
  const int saved = errno;
  close(fd);
  errno = saved;
  return rc;
}

}  // namespace

int kexNeighborTablePeer(const char* deviceName, TKexNeighbor* out, int max) {
  char name[IF_NAMESIZE];
  if (out == nullptr || max <= 0 || !IfName(deviceName, name)) return -1;
  const int ifindex = static_cast<int>(if_nametoindex(name));
  if (ifindex <= 0) return -1;
  struct nl_sock* sock = nl_socket_alloc();
  if (sock == nullptr) return -1;
  struct nl_cache* cache = nullptr;
  int count = -1;
  if (nl_connect(sock, NETLINK_ROUTE) == 0 && rtnl_neigh_alloc_cache(sock, &cache) == 0) {
    TableWalk walk{ifindex, out, max < KEX_NEIGHBOR_TABLE_LIMIT ? max : KEX_NEIGHBOR_TABLE_LIMIT, 0};
    nl_cache_foreach(cache, OnNeighbor, &walk);
    count = walk.count;
  }
  if (cache != nullptr) nl_cache_free(cache);
  nl_socket_free(sock);
  return count;
}

int kexInterfaceIpv6AddrsPeer(const char* deviceName, TNetAddr* out, int max) {
  char name[IF_NAMESIZE];
  if (out == nullptr || max <= 0 || !IfName(deviceName, name)) return -1;
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return -1;
  int count = 0;
  // Two passes: routable addresses first, then link-local ones.
  for (int pass = 0; pass < 2; ++pass) {
    for (struct ifaddrs* a = list; a != nullptr && count < max; a = a->ifa_next) {
      if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET6 || a->ifa_name == nullptr ||
          std::strcmp(a->ifa_name, name) != 0) {
        continue;
      }
      const in6_addr& in = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
      if (IsRoutable(in) == (pass == 0)) out[count++] = Ipv6Of(in);
    }
  }
  freeifaddrs(list);
  return count;
}

int kexIcmp6EchoAllNodesPeer(const char* deviceName, const TNetAddr* source, uint16_t ident, uint16_t seq) {
  char name[IF_NAMESIZE];
  if (!IfName(deviceName, name) || (source != nullptr && source->type != KEX_NETADDR_IPV6)) {
    errno = EINVAL;
    return -1;
  }
  const unsigned ifindex = if_nametoindex(name);
  if (ifindex == 0) return -1;
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "ff02::1", &to.sin6_addr);
  to.sin6_scope_id = ifindex;
  return SendEcho(ifindex, source, to, ident, seq);
}

int kexIcmp6EchoNeighborPeer(const char* deviceName, const TNetAddr* to, uint16_t ident, uint16_t seq) {
  char name[IF_NAMESIZE];
  if (!IfName(deviceName, name) || to == nullptr || to->type != KEX_NETADDR_IPV6) {
    errno = EINVAL;
    return -1;
  }
  const unsigned ifindex = if_nametoindex(name);
  if (ifindex == 0) return -1;
  sockaddr_in6 dest{};
  dest.sin6_family = AF_INET6;
  std::memcpy(&dest.sin6_addr, to->address, 16);
  if (IN6_IS_ADDR_MULTICAST(&dest.sin6_addr) || IN6_IS_ADDR_UNSPECIFIED(&dest.sin6_addr) ||
      IN6_IS_ADDR_LOOPBACK(&dest.sin6_addr)) {
    errno = EINVAL;
    return -1;
  }
  if (IN6_IS_ADDR_LINKLOCAL(&dest.sin6_addr)) dest.sin6_scope_id = ifindex;
  return SendEcho(ifindex, nullptr, dest, ident, seq);
}
