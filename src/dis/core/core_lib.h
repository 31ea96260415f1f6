// TDisCoreLib: the hub of the Discovery library. Owns every protocol manager, the
// arping and the subnet sweep; keeps the device table; turns the managers' events
// into ten library events and per-kind collect-status events; starts the
// follow-up probes of every new device and resolves MACs for data about unknown IPs.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/core/device_standing.h"
#include "dis/core/device_table.h"
#include "dis/core/dis_pref.h"
#include "dis/mgr/dis_data.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dis_base.h"

struct TDisArping;
struct TDisSchedArping;
struct TDisArpMgr;
struct TDisDhcpMgr;
struct TDisHttpMgr;
struct TDisNbnsMgr;
struct TDisSmbMgr;
struct TDisSnmpMgr;
struct TDisUpnpMgr;
struct TDisPortScanMgr;
struct TDisFtpMgr;
struct TDisTelnetMgr;
struct TDisMdnsMgr;
struct TDisWsdMgr;
struct TDisNeighborMgr;

enum : int32_t {
  DIS_CORELIB_STAT_STOP = 0,
  DIS_CORELIB_STAT_RUN = 1,
};
const char* DisCoreLibStat_Name(int32_t stat);  // "DIS_CORELIB_STAT_<Unknown>" outside

enum : int32_t {
  DIS_CORELIB_EVENT_DEVICE_FOUND = 0,
  DIS_CORELIB_EVENT_DEVICE_LOST = 1,
  DIS_CORELIB_EVENT_SNMP_SEARCH_DONE = 2,
  DIS_CORELIB_EVENT_SNMP_SEARCH_CANCELED = 3,
  DIS_CORELIB_EVENT_UPNP_SEARCH_DONE = 4,
  DIS_CORELIB_EVENT_UPNP_SEARCH_CANCELED = 5,
  DIS_CORELIB_EVENT_DEVICE_AUDIT_CANCELED = 6,
  DIS_CORELIB_EVENT_DEVICE_SEARCH_DONE = 7,
  DIS_CORELIB_EVENT_DEVICE_SEARCH_CANCELED = 8,
  DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED = 9,
};
const char* DisCoreLibEvent_Name(int32_t event);  // "DIS_CORELIB_EVENT_<Unknown>" outside

enum : int32_t {
  DIS_COLLECT_STATUS_EVENT_DONE = 0,
  DIS_COLLECT_STATUS_EVENT_FAILED = 1,
};
const char* DisCollectStatusEvent_Name(int32_t status);  // "DIS_COLLECT_STATUS_EVENT_<Unknown>" outside

// The extra of a port-scan collect status: one port's result (flag 1, the port)
// or the end of a scan (flag 0, port 0).
struct DisPortScanCollectStatus {
  int32_t flag;
  uint16_t port;
};

// A library event: MAC and IP may be null (search events); the record (event 9
// only) belongs to the library: keep a DisData_NewCP copy, never the pointer.
typedef void (*TDisCoreLibEventCallback)(int32_t event, const uint8_t* mac, const TNetAddr* ip,
                                         const TDisData* data, void* context);
// A collect status: status DONE or FAILED, the device's MAC (null when unknown),
// the IP, the record type of the result, the port-scan extra or null.
typedef void (*TDisCoreLibCollectStatusCallback)(int32_t status, const uint8_t* mac, const TNetAddr* ip,
                                                 int32_t kind, const DisPortScanCollectStatus* extra,
                                                 void* context);

// When an address is scanned last (the suspect class): it changed owner this
// often, or its MAC claims more addresses than this.
enum : int32_t {
  DIS_CORELIB_SUSPECT_OWNER_CHANGES = 2,
  DIS_CORELIB_SUSPECT_MAC_ADDRESSES = 4,
};

// A MAC resolution in progress for data about an IP not in the device table.
struct TDisCoreLibPendTask {
  bool success;
  int32_t kind;
  TDisData* data;  // copy, present only when success is true
  ListNode* request;  // the arping request handle
  TNetAddr ip;
};

struct TDisCoreLib {
  TDisBase* base;     // shared
  TDisPref* pref;     // shared
  TDisPacketListener* listener;  // shared, the core service's
  TDisCoreLibEventCallback eventCallback;
  void* eventContext;
  TDisCoreLibCollectStatusCallback statusCallback;
  void* statusContext;
  ListNode* prefListener;
  TDisArping* arping;
  TDisSchedArping* sweep;
  TDisArpMgr* arpMgr;
  TDisDhcpMgr* dhcpMgr;
  TDisHttpMgr* httpMgr;
  TDisNbnsMgr* nbnsMgr;
  TDisSmbMgr* smbMgr;
  TDisSnmpMgr* snmpMgr;
  TDisUpnpMgr* upnpMgr;
  TDisPortScanMgr* portScanMgr;
  TDisFtpMgr* ftpMgr;
  TDisTelnetMgr* telnetMgr;
  TDisMdnsMgr* mdnsMgr;
  TDisWsdMgr* wsdMgr;
  TDisNeighborMgr* neighborMgr;  // IPv6 neighbours, keyed by MAC
  TDisDeviceTable deviceTable;
  TGenericList pendTasks;  // TDisCoreLibPendTask
  TDisDeviceStanding standing;
  bool deviceTableReady;
  bool pendTasksReady;
  bool standingReady;
  // Whether this core library probes devices itself (NetBIOS query, port scan
  // and its follow-ups, UPnP description fetches). Two core libraries share
  // the engines and hear the same packets: only one of them should probe.
  bool probing;
  int32_t state;
};

// A core library in state STOP, or null (the failed constructor logged).
TDisCoreLib* DisCoreLib_New(TDisBase* base, TDisPref* pref, TDisPacketListener* listener);
void TDisCoreLib_Delete(TDisCoreLib* self);

KEX_RESULT TDisCoreLib_SetLibEventCallback(TDisCoreLib* self, TDisCoreLibEventCallback callback, void* context);
KEX_RESULT TDisCoreLib_SetCollectStatusEventCallback(TDisCoreLib* self, TDisCoreLibCollectStatusCallback callback,
                                                     void* context);

// true at creation. With false the core library only records what it hears:
// it starts no NetBIOS query, port scan or follow-up of its own, and its UPnP
// manager does not listen (so never fetches a description). Takes effect at
// the next start.
KEX_RESULT TDisCoreLib_SetProbing(TDisCoreLib* self, bool probing);

KEX_RESULT TDisCoreLib_Start(TDisCoreLib* self);
KEX_RESULT TDisCoreLib_Stop(TDisCoreLib* self);
int32_t TDisCoreLib_GetState(const TDisCoreLib* self);

KEX_RESULT TDisCoreLib_StartSearchDevice(TDisCoreLib* self);
KEX_RESULT TDisCoreLib_CancelSearchDevice(TDisCoreLib* self);
KEX_RESULT TDisCoreLib_StartSearchSnmpDevice(TDisCoreLib* self);
KEX_RESULT TDisCoreLib_CancelSearchSnmpDevice(TDisCoreLib* self);
KEX_RESULT TDisCoreLib_StartSearchUpnpDevice(TDisCoreLib* self);
KEX_RESULT TDisCoreLib_CancelSearchUpnpDevice(TDisCoreLib* self);
KEX_RESULT TDisCoreLib_StartAuditDevice(TDisCoreLib* self);
KEX_RESULT TDisCoreLib_StopAuditDevice(TDisCoreLib* self);

// Device table and event routing (core_lib_entry.cpp).
void TDisCoreLib_DoCreateEntry(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]);
// DoCreateEntry for a device that answered a probe or spoke a protocol of its
// own (`vouched`), which puts its scan before those known only from ARP.
void TDisCoreLib_DoCreateEntryFrom(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6], bool vouched);
// The port-scan class the device's evidence earns (DIS_PORTSCAN_CLASS_...).
int32_t TDisCoreLib_ScanClass(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]);
void TDisCoreLib_DoDeleteEntry(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]);
KEX_RESULT TDisCoreLib_Notify(TDisCoreLib* self, const TNetAddr* ip, const TDisData* data, bool success,
                              int32_t kind, const DisPortScanCollectStatus* extra);
// Notify, and when the IP is unknown, resolve its MAC by arping first.
void TDisCoreLib_NotifyData(TDisCoreLib* self, const TNetAddr* ip, const TDisData* data, bool success, int32_t kind,
                            const DisPortScanCollectStatus* extra);
// A device was listed under an IPv4 address: the IPv6 addresses its MAC was
// heard with become its facts, and a device listed for that MAC under an IPv6
// address alone is folded into it (LOST for the IPv6 address). core_lib_ipv6.cpp.
// The facts its IPv6 senders announced (mDNS, WS-Discovery) reach it too.
void TDisCoreLib_PlaceIpv6(TDisCoreLib* self, const TNetAddr* ip, const uint8_t mac[6]);
// mDNS or WS-Discovery facts a manager keeps under an IPv6 sender's address
// that is not listed: stored again under the address the device of the
// sender's MAC (or of the neighbour heard with that address) is listed under,
// or left to wait until that device is listed. False when `ip` is not such an
// address (it is listed itself, or IPv4): the facts are told as they are.
bool TDisCoreLib_MoveIpv6Facts(TDisCoreLib* self, const TNetAddr* ip, const TDisData* data);
KEX_RESULT TDisCoreLib_DoResolveMacAddr(TDisCoreLib* self, const TNetAddr* ip, const TDisData* data, bool success,
                                        int32_t kind);
void TDisCoreLib_CancelPendTasks(TDisCoreLib* self);
void TDisCoreLib_RaiseEvent(TDisCoreLib* self, int32_t event, const uint8_t* mac, const TNetAddr* ip,
                            const TDisData* data);
void TDisCoreLib_SendCollectStatus(TDisCoreLib* self, int32_t status, const uint8_t* mac, const TNetAddr* ip,
                                   int32_t kind, const DisPortScanCollectStatus* extra);
