// The local network of the passive managers (ARP, DHCP, SMB): its test (an
// address is local when (address AND mask) equals (local address AND mask)) and
// the setting of it, written once for the managers that keep it as `localAddr`,
// `subnetMask` and `hasNetAddrInfo`.
#pragma once

#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"

// True only for IPv4 addresses inside the local network; false for any other
// family or a missing argument.
bool DisMgr_IsLocalNetwork(const TNetAddr* ip, const TNetAddr* localAddr, const TNetAddr* mask);

// A manager's SetNetAddrInfo: copies both addresses. A null argument: WARN
// "invalid argument." under `function`; an address that does not copy: the
// previous ones stay. KEX_E_INVAL both.
template <typename Mgr>
KEX_RESULT DisMgr_SetNetAddrInfo(Mgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask,
                                 const char* function) {
  if (self == nullptr || localAddr == nullptr || subnetMask == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "invalid argument.");
    return KEX_E_INVAL;
  }
  TNetAddr local{}, mask{};
  if (!TNetAddr_Initialize(&local, localAddr) || !TNetAddr_Initialize(&mask, subnetMask)) return KEX_E_INVAL;
  self->localAddr = local;
  self->subnetMask = mask;
  self->hasNetAddrInfo = true;
  return KEX_E_OK;
}
