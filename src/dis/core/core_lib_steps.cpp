// The core library's step table: what starting, stopping and clearing each
// component does, and the orders they happen in.
#include "dis/core/core_lib_steps.h"

#include "dis/base/kex_log.h"
#include "dis/base/peer_sockaddr.h"
#include "dis/core/core_lib.h"
#include "dis/core/core_lib_events.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/arping.h"
#include "dis/mgr/dhcp_mgr.h"
#include "dis/mgr/ftp_mgr.h"
#include "dis/mgr/http_mgr.h"
#include "dis/mgr/mdns_mgr.h"
#include "dis/mgr/nbns_mgr.h"
#include "dis/mgr/neighbor_mgr.h"
#include "dis/mgr/port_scan_mgr.h"
#include "dis/mgr/sched_arping.h"
#include "dis/mgr/smb_mgr.h"
#include "dis/mgr/snmp_mgr.h"
#include "dis/mgr/telnet_mgr.h"
#include "dis/mgr/upnp_mgr.h"
#include "dis/mgr/wsd_mgr.h"

namespace {

const char kNoNicId[] = "TDisPref_GetString; NIC ID must be set.";
const char kNoLocalAddr[] = "TDisPref_GetNetAddr; local address must be set.";
const char kNoNetmask[] = "TDisPref_GetNetAddr; netmask address must be set.";

// A missing preference is logged with the step's text under "TDisCoreLib_Start".
const TString* NicId(TDisCoreLib* self, const char* missing) {
  const TString* nicId = TDisPref_GetString(self->pref);
  if (nicId == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "%s", missing);
  return nicId;
}

const TNetAddr* Addr(TDisCoreLib* self, int32_t key, const char* missing) {
  const TNetAddr* addr = TDisPref_GetNetAddr(self->pref, key);
  if (addr == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "%s", missing);
  return addr;
}

const TNetAddr* LocalAddr(TDisCoreLib* self) { return Addr(self, DIS_PREF_KEY_A_LOCALADDR, kNoLocalAddr); }

// The local address, then the mask; false (after one line) at the first missing.
bool LocalNetwork(TDisCoreLib* self, const char* noMask, const TNetAddr** local, const TNetAddr** mask) {
  *local = LocalAddr(self);
  *mask = *local != nullptr ? Addr(self, DIS_PREF_KEY_A_NETMASK, noMask) : nullptr;
  return *mask != nullptr;
}

int32_t Int(TDisCoreLib* self, int32_t key, int32_t fallback) { return TDisPref_GetInt(self->pref, key, fallback); }

// The last act of every manager's start: its events go to the core library.
template <auto Member, auto SetCallback, auto Callback>
KEX_RESULT Attach(TDisCoreLib* self) {
  SetCallback(self->*Member, Callback, self);
  return KEX_E_OK;
}

// The stop of a manager with nothing to cancel: events off, then `End` (its
// requests cancelled or its listening stopped).
template <auto Member, auto SetCallback, auto End>
void Detach(TDisCoreLib* self) {
  SetCallback(self->*Member, nullptr, nullptr);
  End(self->*Member);
}

template <auto Member, auto Clear>
void ClearAll(TDisCoreLib* self) {
  Clear(self->*Member);
}

KEX_RESULT StartArp(TDisCoreLib* self) {
  const TString* nicId = NicId(self, kNoNicId);
  const TNetAddr* local = nullptr;
  const TNetAddr* mask = nullptr;
  if (nicId == nullptr || !LocalNetwork(self, kNoNetmask, &local, &mask)) return KEX_E_GENERIC;
  if (TDisArpMgr_SetNicID(self->arpMgr, nicId) != KEX_E_OK ||
      TDisArpMgr_SetNetAddrInfo(self->arpMgr, local, mask) != KEX_E_OK ||
      TDisArpMgr_SetAuditPeriod(self->arpMgr, Int(self, DIS_PREF_KEY_I_DEVICE_AUDIT_TIMER_PERIOD,
                                                  DIS_PREF_DEFAULT_DEVICE_AUDIT_TIMER_PERIOD)) != KEX_E_OK ||
      TDisArpMgr_SetAuditTTL(self->arpMgr, Int(self, DIS_PREF_KEY_I_DEVICE_AUDIT_TTL,
                                               DIS_PREF_DEFAULT_DEVICE_AUDIT_TTL)) != KEX_E_OK ||
      TDisArpMgr_StartListenPacket(self->arpMgr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartArpMgr");
    return KEX_E_GENERIC;
  }
  return Attach<&TDisCoreLib::arpMgr, TDisArpMgr_SetEventCallback, DisCoreLib_ArpMgrEventCallback>(self);
}

KEX_RESULT StartDhcp(TDisCoreLib* self) {
  const TNetAddr* local = nullptr;
  const TNetAddr* mask = nullptr;
  if (!LocalNetwork(self, kNoNetmask, &local, &mask)) return KEX_E_GENERIC;
  if (TDisDhcpMgr_SetNetAddrInfo(self->dhcpMgr, local, mask) != KEX_E_OK ||
      TDisDhcpMgr_SetQueryPeriod(self->dhcpMgr, Int(self, DIS_PREF_KEY_I_DHCP_QUERY_TIMER_PERIOD,
                                                    DIS_PREF_DEFAULT_DHCP_QUERY_TIMER_PERIOD)) != KEX_E_OK ||
      TDisDhcpMgr_StartListenPacket(self->dhcpMgr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartDhcpMgr");
    return KEX_E_GENERIC;
  }
  return Attach<&TDisCoreLib::dhcpMgr, TDisDhcpMgr_SetEventCallback, DisCoreLib_DhcpMgrEventCallback>(self);
}

KEX_RESULT StartSmb(TDisCoreLib* self) {
  const TNetAddr* local = nullptr;
  const TNetAddr* mask = nullptr;
  if (!LocalNetwork(self, kNoNetmask, &local, &mask)) return KEX_E_GENERIC;
  if (TDisSmbMgr_SetNetAddrInfo(self->smbMgr, local, mask) != KEX_E_OK ||
      TDisSmbMgr_StartListenPacket(self->smbMgr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartSmbMgr");
    return KEX_E_GENERIC;
  }
  return Attach<&TDisCoreLib::smbMgr, TDisSmbMgr_SetEventCallback, DisCoreLib_SmbMgrEventCallback>(self);
}

KEX_RESULT StartUpnp(TDisCoreLib* self) {
  const TNetAddr* local = LocalAddr(self);
  if (local == nullptr) return KEX_E_GENERIC;
  // Announcements make the listening manager fetch descriptions: only a probing core library listens.
  if (TDisUpnpMgr_SetLocalAddr(self->upnpMgr, local) != KEX_E_OK ||
      (self->probing && TDisUpnpMgr_StartListenPacket(self->upnpMgr) != KEX_E_OK)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartUpnpMgr");
    return KEX_E_GENERIC;
  }
  return Attach<&TDisCoreLib::upnpMgr, TDisUpnpMgr_SetEventCallback, DisCoreLib_UpnpMgrEventCallback>(self);
}

KEX_RESULT StartNbns(TDisCoreLib* self) {
  const TNetAddr* local = LocalAddr(self);
  if (local == nullptr || TDisNbnsMgr_SetLocalAddrInfo(self->nbnsMgr, local) != KEX_E_OK) return KEX_E_GENERIC;
  return Attach<&TDisCoreLib::nbnsMgr, TDisNbnsMgr_SetEventCallback, DisCoreLib_NbnsMgrEventCallback>(self);
}

KEX_RESULT StartPortScan(TDisCoreLib* self) {
  const TString* nicId = NicId(self, "TDisPref_GetString(DIS_PREF_KEY_S_NICID)");
  const char* noLocal = "TDisPref_GetNetAddr(DIS_PREF_KEY_A_LOCALADDR)";
  const TNetAddr* local = nicId != nullptr ? Addr(self, DIS_PREF_KEY_A_LOCALADDR, noLocal) : nullptr;
  if (local == nullptr) return KEX_E_GENERIC;
  if (TDisPortScanMgr_SetNicID(self->portScanMgr, nicId->data) != KEX_E_OK ||
      TDisPortScanMgr_SetLocalAddr(self->portScanMgr, local) != KEX_E_OK ||
      TDisPortScanMgr_SetScanMode(self->portScanMgr, Int(self, DIS_PREF_KEY_I_PORTSCAN_MODE,
                                                         DIS_PREF_DEFAULT_PORTSCAN_MODE)) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartPortScanMgr");
    return KEX_E_GENERIC;
  }
  return Attach<&TDisCoreLib::portScanMgr, TDisPortScanMgr_SetEventCallback, DisCoreLib_PortScanMgrEventCallback>(
      self);
}

KEX_RESULT StartSnmp(TDisCoreLib* self) {
  const TNetAddr* local = LocalAddr(self);
  if (local == nullptr || TDisSnmpMgr_SetLocalAddr(self->snmpMgr, local) != KEX_E_OK) return KEX_E_GENERIC;
  return Attach<&TDisCoreLib::snmpMgr, TDisSnmpMgr_SetEventCallback, DisCoreLib_SnmpMgrEventCallback>(self);
}

KEX_RESULT StartArping(TDisCoreLib* self) {
  const TString* nicId = NicId(self, kNoNicId);
  const TNetAddr* local = nicId != nullptr ? LocalAddr(self) : nullptr;
  if (local == nullptr) return KEX_E_GENERIC;
  if (TDisArping_SetNicID(self->arping, nicId) != KEX_E_OK ||
      TDisArping_SetLocalAddr(self->arping, local) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartArping");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT StartSweep(TDisCoreLib* self) {
  const TNetAddr* local = nullptr;
  const TNetAddr* mask = nullptr;
  if (!LocalNetwork(self, "TDisPref_GetNetAddr; subnet mask must be set.", &local, &mask)) return KEX_E_GENERIC;
  if (TDisSchedArping_SetNetAddrInfo(self->sweep, local, mask) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisSchedArping_SetNetAddrInfo");
    return KEX_E_GENERIC;
  }
  return Attach<&TDisCoreLib::sweep, TDisSchedArping_SetEventCallback, DisCoreLib_SchedArpingEventCallback>(self);
}

KEX_RESULT StartTelnet(TDisCoreLib* self) {
  const TNetAddr* local = LocalAddr(self);
  if (local == nullptr || TDisTelnetMgr_SetLocalAddr(self->telnetMgr, local) != KEX_E_OK) return KEX_E_GENERIC;
  return Attach<&TDisCoreLib::telnetMgr, TDisTelnetMgr_SetEventCallback, DisCoreLib_TelnetMgrEventCallback>(self);
}

// The stops that end running work raise its cancellation event.
void StopArp(TDisCoreLib* self) {
  if (TDisArpMgr_GetAuditEnabled(self->arpMgr)) {
    TDisArpMgr_DisableAudit(self->arpMgr);
    TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_DEVICE_AUDIT_CANCELED, nullptr, nullptr, nullptr);
  }
  Detach<&TDisCoreLib::arpMgr, TDisArpMgr_SetEventCallback, TDisArpMgr_StopListenPacket>(self);
}

void StopUpnp(TDisCoreLib* self) {
  if (TDisUpnpMgr_GetUpdateState(self->upnpMgr)) {
    TDisUpnpMgr_CancelSearch(self->upnpMgr);
    TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_UPNP_SEARCH_CANCELED, nullptr, nullptr, nullptr);
  }
  Detach<&TDisCoreLib::upnpMgr, TDisUpnpMgr_SetEventCallback, TDisUpnpMgr_StopListenPacket>(self);
  TDisUpnpMgr_SetLocalAddr(self->upnpMgr, nullptr);
}

void StopSnmp(TDisCoreLib* self) {
  if (TDisSnmpMgr_GetUpdateState(self->snmpMgr)) {
    TDisSnmpMgr_CancelSearch(self->snmpMgr);
    TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_SNMP_SEARCH_CANCELED, nullptr, nullptr, nullptr);
  }
  TDisSnmpMgr_SetEventCallback(self->snmpMgr, nullptr, nullptr);
  TDisSnmpMgr_SetLocalAddr(self->snmpMgr, nullptr);
}

// Its requests are the pending MAC resolutions, cancelled before any step stops.
void StopArping(TDisCoreLib*) {}

void StopSweep(TDisCoreLib* self) {
  TDisSchedArping_SetEventCallback(self->sweep, nullptr, nullptr);
  if (TDisSchedArping_GetState(self->sweep) == DIS_SCHED_ARPING_STAT_ACTIVE) {
    TDisSchedArping_Stop(self->sweep);
    TDisCoreLib_RaiseEvent(self, DIS_CORELIB_EVENT_DEVICE_SEARCH_CANCELED, nullptr, nullptr, nullptr);
  }
}

// mDNS: responses heard on the segment; the link asked once when this core library probes.
KEX_RESULT StartMdns(TDisCoreLib* self) {
  const TNetAddr *local = nullptr, *mask = nullptr;
  if (!LocalNetwork(self, kNoNetmask, &local, &mask)) return KEX_E_GENERIC;
  if (TDisMdnsMgr_SetNetAddrInfo(self->mdnsMgr, local, mask) != KEX_E_OK ||
      TDisMdnsMgr_StartListenPacket(self->mdnsMgr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartMdnsMgr");
    return KEX_E_GENERIC;
  }
  TDisMdnsMgr_SetEventCallback(self->mdnsMgr, DisCoreLib_MdnsMgrEventCallback, self);
  // Without a socket of its own the link's announcements are still heard.
  if (self->probing && TDisMdnsMgr_StartSearch(self->mdnsMgr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisMdnsMgr_StartSearch");
  }
  return KEX_E_OK;
}

void StopMdns(TDisCoreLib* self) {
  TDisMdnsMgr_SetEventCallback(self->mdnsMgr, nullptr, nullptr);
  TDisMdnsMgr_CancelAllRequest(self->mdnsMgr);
  TDisMdnsMgr_StopListenPacket(self->mdnsMgr);
}

// WS-Discovery: Hellos heard on the segment; one Probe when this core library probes.
KEX_RESULT StartWsd(TDisCoreLib* self) {
  const TNetAddr *local = nullptr, *mask = nullptr;
  if (!LocalNetwork(self, kNoNetmask, &local, &mask)) return KEX_E_GENERIC;
  if (TDisWsdMgr_SetNetAddrInfo(self->wsdMgr, local, mask) != KEX_E_OK ||
      TDisWsdMgr_StartListenPacket(self->wsdMgr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartWsdMgr");
    return KEX_E_GENERIC;
  }
  TDisWsdMgr_SetEventCallback(self->wsdMgr, DisCoreLib_WsdMgrEventCallback, self);
  if (self->probing && TDisWsdMgr_StartSearch(self->wsdMgr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisWsdMgr_StartSearch");
  }
  return KEX_E_OK;
}

void StopWsd(TDisCoreLib* self) {
  TDisWsdMgr_SetEventCallback(self->wsdMgr, nullptr, nullptr);
  TDisWsdMgr_CancelAllRequest(self->wsdMgr);
  TDisWsdMgr_StopListenPacket(self->wsdMgr);
}

// IPv6 neighbours: the segment's ICMPv6 and the kernel's table. The core
// library that probes sends the echo to all nodes and the re-checks and reads
// the table; the other takes its readings (the same evidence, asked once).
KEX_RESULT StartNeighbor(TDisCoreLib* self) {
  const TString* nicId = NicId(self, kNoNicId);
  if (nicId == nullptr) return KEX_E_GENERIC;
  // Link-local addresses are reached through the surveyed interface.
  kexSetLinkLocalZonePeer(nicId->data);
  if (TDisNeighborMgr_SetNicID(self->neighborMgr, nicId) != KEX_E_OK ||
      TDisNeighborMgr_SetProbing(self->neighborMgr, self->probing) != KEX_E_OK ||
      TDisNeighborMgr_StartListenPacket(self->neighborMgr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisCoreLib_StartNeighborMgr");
    return KEX_E_GENERIC;
  }
  // The ARP audit's TTL; a value it cannot take leaves the one held.
  TDisNeighborMgr_SetAuditTTL(self->neighborMgr,
                              Int(self, DIS_PREF_KEY_I_DEVICE_AUDIT_TTL, DIS_PREF_DEFAULT_DEVICE_AUDIT_TTL));
  TDisNeighborMgr_SetEventCallback(self->neighborMgr, DisCoreLib_NeighborMgrEventCallback, self);
  if (self->probing) TDisNeighborMgr_StartSearch(self->neighborMgr);
  return KEX_E_OK;
}

void StopNeighbor(TDisCoreLib* self) {
  TDisNeighborMgr_SetEventCallback(self->neighborMgr, nullptr, nullptr);
  TDisNeighborMgr_CancelAllRequest(self->neighborMgr);
  TDisNeighborMgr_StopListenPacket(self->neighborMgr);
}

// The managers whose start, stop or clear is only a callback, a cancel or a clear.
constexpr auto StartHttp =
    &Attach<&TDisCoreLib::httpMgr, TDisHttpMgr_SetEventCallback, DisCoreLib_HttpMgrEventCallback>;
constexpr auto StartFtp = &Attach<&TDisCoreLib::ftpMgr, TDisFtpMgr_SetEventCallback, DisCoreLib_FtpMgrEventCallback>;
constexpr auto StopDhcp = &Detach<&TDisCoreLib::dhcpMgr, TDisDhcpMgr_SetEventCallback, TDisDhcpMgr_StopListenPacket>;
constexpr auto StopSmb = &Detach<&TDisCoreLib::smbMgr, TDisSmbMgr_SetEventCallback, TDisSmbMgr_StopListenPacket>;
constexpr auto StopNbns = &Detach<&TDisCoreLib::nbnsMgr, TDisNbnsMgr_SetEventCallback, TDisNbnsMgr_CancelAllRequest>;
constexpr auto StopHttp = &Detach<&TDisCoreLib::httpMgr, TDisHttpMgr_SetEventCallback, TDisHttpMgr_CancelAllRequest>;
constexpr auto StopPortScan =
    &Detach<&TDisCoreLib::portScanMgr, TDisPortScanMgr_SetEventCallback, TDisPortScanMgr_CancelAllTask>;
constexpr auto StopFtp = &Detach<&TDisCoreLib::ftpMgr, TDisFtpMgr_SetEventCallback, TDisFtpMgr_CancelAllRequest>;
constexpr auto StopTelnet =
    &Detach<&TDisCoreLib::telnetMgr, TDisTelnetMgr_SetEventCallback, TDisTelnetMgr_CancelAllRequest>;
constexpr auto ClearArp = &ClearAll<&TDisCoreLib::arpMgr, TDisArpMgr_ClearArpTable>;
constexpr auto ClearDhcp = &ClearAll<&TDisCoreLib::dhcpMgr, TDisDhcpMgr_ClearAllCache>;
constexpr auto ClearSmb = &ClearAll<&TDisCoreLib::smbMgr, TDisSmbMgr_ClearAllCache>;
constexpr auto ClearUpnp = &ClearAll<&TDisCoreLib::upnpMgr, TDisUpnpMgr_ClearAllCache>;
constexpr auto ClearNbns = &ClearAll<&TDisCoreLib::nbnsMgr, TDisNbnsMgr_ClearAllCache>;
constexpr auto ClearHttp = &ClearAll<&TDisCoreLib::httpMgr, TDisHttpMgr_ClearAllCache>;
constexpr auto ClearPortScan = &ClearAll<&TDisCoreLib::portScanMgr, TDisPortScanMgr_ClearAllCache>;
constexpr auto ClearSnmp = &ClearAll<&TDisCoreLib::snmpMgr, TDisSnmpMgr_ClearAllCache>;
constexpr auto ClearFtp = &ClearAll<&TDisCoreLib::ftpMgr, TDisFtpMgr_ClearAllCache>;
constexpr auto ClearTelnet = &ClearAll<&TDisCoreLib::telnetMgr, TDisTelnetMgr_ClearAllCache>;
constexpr auto ClearMdns = &ClearAll<&TDisCoreLib::mdnsMgr, TDisMdnsMgr_ClearAllCache>;
constexpr auto ClearWsd = &ClearAll<&TDisCoreLib::wsdMgr, TDisWsdMgr_ClearAllCache>;
constexpr auto ClearNeighbor = &ClearAll<&TDisCoreLib::neighborMgr, TDisNeighborMgr_ClearAllCache>;

template <auto Member, auto PerIp>
void ForIp(TDisCoreLib* self, const TNetAddr* ip) {
  PerIp(self->*Member, ip);
}

constexpr auto RevokeNbns = &ForIp<&TDisCoreLib::nbnsMgr, TDisNbnsMgr_RevokeRequest>;
constexpr auto RevokeHttp = &ForIp<&TDisCoreLib::httpMgr, TDisHttpMgr_RevokeRequest>;
constexpr auto RevokePortScan = &ForIp<&TDisCoreLib::portScanMgr, TDisPortScanMgr_RevokeRequest>;
constexpr auto RevokeFtp = &ForIp<&TDisCoreLib::ftpMgr, TDisFtpMgr_RevokeRequest>;
constexpr auto RevokeTelnet = &ForIp<&TDisCoreLib::telnetMgr, TDisTelnetMgr_RevokeRequest>;
constexpr auto ForgetDhcp = &ForIp<&TDisCoreLib::dhcpMgr, TDisDhcpMgr_ClearCache>;
constexpr auto ForgetSmb = &ForIp<&TDisCoreLib::smbMgr, TDisSmbMgr_ClearCache>;
constexpr auto ForgetUpnp = &ForIp<&TDisCoreLib::upnpMgr, TDisUpnpMgr_ClearCache>;
constexpr auto ForgetNbns = &ForIp<&TDisCoreLib::nbnsMgr, TDisNbnsMgr_ClearCache>;
constexpr auto ForgetHttp = &ForIp<&TDisCoreLib::httpMgr, TDisHttpMgr_ClearCache>;
constexpr auto ForgetPortScan = &ForIp<&TDisCoreLib::portScanMgr, TDisPortScanMgr_ClearCache>;
constexpr auto ForgetSnmp = &ForIp<&TDisCoreLib::snmpMgr, TDisSnmpMgr_ClearCache>;
constexpr auto ForgetMdns = &ForIp<&TDisCoreLib::mdnsMgr, TDisMdnsMgr_ClearCache>;
constexpr auto ForgetWsd = &ForIp<&TDisCoreLib::wsdMgr, TDisWsdMgr_ClearCache>;

// Index of the step with the given place in the column `order`, or -1.
int32_t StepAt(int32_t TDisCoreLibStep::*order, int32_t place) {
  for (int32_t i = 0; i < kDisCoreLibStepCount; ++i) {
    if (kDisCoreLibSteps[i].*order == place) return i;
  }
  return -1;
}

}  // namespace

// How to add a manager: give TDisCoreLib a field for it (created in
// DisCoreLib_New, deleted in DeleteComponents) and write its event callback in
// core_lib_events.cpp; then add one row here where it is to start, with its
// start (the preferences it needs, then Attach), its stop (Detach, or its own
// function when stopping raises a cancellation event), its cache clear (null
// when it keeps none), what it revokes and forgets of one address (null when it
// holds nothing per address) and its places in the stop and clear orders,
// renumbering the others: each order column holds 1..count once (clear: 0 for
// no cache).
const TDisCoreLibStep kDisCoreLibSteps[] = {
    // name          start          stop          clear          revoke one      forget one      stop  clear
    {"ARP",          StartArp,      StopArp,      ClearArp,      nullptr,        nullptr,        14,   12},
    {"DHCP",         StartDhcp,     StopDhcp,     ClearDhcp,     nullptr,        ForgetDhcp,     12,   10},
    {"SMB",          StartSmb,      StopSmb,      ClearSmb,      nullptr,        ForgetSmb,      13,   11},
    {"UPnP",         StartUpnp,     StopUpnp,     ClearUpnp,     nullptr,        ForgetUpnp,     11,   9},
    {"NBNS",         StartNbns,     StopNbns,     ClearNbns,     RevokeNbns,     ForgetNbns,     10,   8},
    {"HTTP",         StartHttp,     StopHttp,     ClearHttp,     RevokeHttp,     ForgetHttp,     9,    7},
    {"port scan",    StartPortScan, StopPortScan, ClearPortScan, RevokePortScan, ForgetPortScan, 8,    5},
    {"SNMP",         StartSnmp,     StopSnmp,     ClearSnmp,     nullptr,        ForgetSnmp,     7,    6},
    {"arping",       StartArping,   StopArping,   nullptr,       nullptr,        nullptr,        6,    0},
    {"sweep",        StartSweep,    StopSweep,    nullptr,       nullptr,        nullptr,        5,    0},
    {"FTP",          StartFtp,      StopFtp,      ClearFtp,      RevokeFtp,      nullptr,        4,    4},
    {"Telnet",       StartTelnet,   StopTelnet,   ClearTelnet,   RevokeTelnet,   nullptr,        3,    3},
    {"mDNS",         StartMdns,     StopMdns,     ClearMdns,     nullptr,        ForgetMdns,     2,    2},
    {"WS-Discovery", StartWsd,      StopWsd,      ClearWsd,      nullptr,        ForgetWsd,      1,    1},
    {"IPv6 neighbours", StartNeighbor, StopNeighbor, ClearNeighbor, nullptr,   nullptr,        15,   13},
};
const int32_t kDisCoreLibStepCount = static_cast<int32_t>(sizeof kDisCoreLibSteps / sizeof kDisCoreLibSteps[0]);

KEX_RESULT DisCoreLib_StartSteps(TDisCoreLib* self) {
  for (int32_t i = 0; i < kDisCoreLibStepCount; ++i) {
    if (kDisCoreLibSteps[i].start(self) != KEX_E_OK) {
      DisCoreLib_StopSteps(self, i);
      return KEX_E_GENERIC;
    }
  }
  return KEX_E_OK;
}

void DisCoreLib_StopSteps(TDisCoreLib* self, int32_t started) {
  for (int32_t place = 1; place <= kDisCoreLibStepCount; ++place) {
    const int32_t i = StepAt(&TDisCoreLibStep::stopOrder, place);
    if (i >= 0 && i < started) kDisCoreLibSteps[i].stop(self);
  }
}

void DisCoreLib_ClearSteps(TDisCoreLib* self) {
  for (int32_t place = 1; place <= kDisCoreLibStepCount; ++place) {
    const int32_t i = StepAt(&TDisCoreLibStep::clearOrder, place);
    if (i >= 0 && kDisCoreLibSteps[i].clear != nullptr) kDisCoreLibSteps[i].clear(self);
  }
}

void DisCoreLib_RevokeStepsFor(TDisCoreLib* self, const TNetAddr* ip) {
  for (int32_t i = 0; i < kDisCoreLibStepCount; ++i) {
    if (kDisCoreLibSteps[i].revokeIp != nullptr) kDisCoreLibSteps[i].revokeIp(self, ip);
  }
}

void DisCoreLib_ForgetStepsFor(TDisCoreLib* self, const TNetAddr* ip) {
  for (int32_t i = 0; i < kDisCoreLibStepCount; ++i) {
    if (kDisCoreLibSteps[i].forgetIp != nullptr) kDisCoreLibSteps[i].forgetIp(self, ip);
  }
}
