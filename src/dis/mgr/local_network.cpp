// The local-network test, on the network-address and segment functions of DisNetUtil.
#include "dis/mgr/local_network.h"

#include "dis/base/kex_result.h"
#include "dis/base/net_util.h"

bool DisMgr_IsLocalNetwork(const TNetAddr* ip, const TNetAddr* localAddr, const TNetAddr* mask) {
  if (ip == nullptr || localAddr == nullptr || mask == nullptr) return false;
  if (ip->type != KEX_NETADDR_IPV4 || localAddr->type != KEX_NETADDR_IPV4 || mask->type != KEX_NETADDR_IPV4) {
    return false;
  }
  TNetAddr network{};
  if (DisNetUtil_MakeNetworkAddr0(localAddr, mask, &network) != KEX_E_OK) return false;
  bool inSegment = false;
  if (DisNetUtil_IsInNetSegument0(&network, mask, ip, &inSegment) != KEX_E_OK) return false;
  return inSegment;
}
