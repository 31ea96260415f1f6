// TDisArpMgr: the library's memory of which MAC uses which IPv4 address on the
// local segment. It listens to every ARP packet, keeps the ARP table, raises
// CREATED for a new (MAC, IP) pair, and audits the table: pairs silent for the
// audit TTL are probed and deleted (DELETED) when nobody or another MAC answers.
#pragma once

#include <cstdint>

#include "dis/base/dis_timer.h"
#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/arp_audit_task.h"
#include "dis/mgr/arp_table.h"
#include "dis/mgr/dis_data.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dis_base.h"

enum TDisArpMgrEvent : int32_t {
  DIS_ARP_MGR_EVENT_CREATED = 0,  // a new (MAC, IP) record was added
  DIS_ARP_MGR_EVENT_DELETED = 1,  // a (MAC, IP) record was removed by the audit
};
// "DIS_ARP_MGR_EVENT_CREATED" ... or "DIS_ARP_MGR_EVENTS".
const char* DisArpMgrEvent_Name(int32_t event);

// (event, IP, MAC, context); both addresses are valid during the call only.
typedef void (*TDisArpMgrEventCallback)(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context);

enum : int32_t {
  DIS_ARP_MGR_AUDIT_TTL = 60000,     // ms; a younger record is not probed
  DIS_ARP_MGR_AUDIT_PERIOD = 60000,  // ms between audit passes
};

struct TDisArpMgr {
  TDisBase* base;  // timer list and ARP engine
  TString* nicId;
  uint8_t localMac[6];
  bool hasLocalMac;
  TNetAddr localAddr;
  TNetAddr subnetMask;
  bool hasLocalAddr;
  bool hasSubnetMask;
  bool auditEnabled;
  int32_t auditTTL;
  int32_t auditPeriod;
  TTimerHandle auditTimer;
  TGenericList auditTasks;  // TDisArpAuditTask, outstanding probes
  TDisPacketListener* listener;  // the core service's, not owned
  ListNode* listenHandle;
  TDisArpMgrEventCallback callback;
  void* context;
  TDisArpTable table;
};

// A manager with the initial values, or null (logged).
TDisArpMgr* DisArpMgr_New(TDisBase* base, TDisPacketListener* listener);
// Unregisters a manager still listening (WARN "ARP manager listening packet.
// force quit."), cancels the audit and its probes, frees the table.
void TDisArpMgr_Delete(TDisArpMgr* self);

KEX_RESULT TDisArpMgr_SetEventCallback(TDisArpMgr* self, TDisArpMgrEventCallback callback, void* context);
// Looks up the NIC's MAC (ERROR "kexGetDeviceMacAddrPeer", KEX_E_GENERIC) and
// keeps it with a copy of the NIC ID.
KEX_RESULT TDisArpMgr_SetNicID(TDisArpMgr* self, const TString* nicId);
KEX_RESULT TDisArpMgr_SetMacAddr(TDisArpMgr* self, const uint8_t mac[6]);
KEX_RESULT TDisArpMgr_SetNetAddrInfo(TDisArpMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask);
KEX_RESULT TDisArpMgr_SetLocalAddr(TDisArpMgr* self, const TNetAddr* localAddr);
KEX_RESULT TDisArpMgr_SetSubnetMask(TDisArpMgr* self, const TNetAddr* subnetMask);
// Takes effect at the next audit pass.
KEX_RESULT TDisArpMgr_SetAuditTTL(TDisArpMgr* self, int32_t ttl);
// Re-schedules a pending audit timer to the new period.
KEX_RESULT TDisArpMgr_SetAuditPeriod(TDisArpMgr* self, int32_t period);

KEX_RESULT TDisArpMgr_StartListenPacket(TDisArpMgr* self);
KEX_RESULT TDisArpMgr_StopListenPacket(TDisArpMgr* self);
KEX_RESULT TDisArpMgr_EnableAudit(TDisArpMgr* self);
KEX_RESULT TDisArpMgr_DisableAudit(TDisArpMgr* self);
bool TDisArpMgr_GetAuditEnabled(const TDisArpMgr* self);

// Sets *records to the MAC's record list (TDisArpRecord items; the table's, read
// only, valid until the table next changes); KEX_E_NOTFOUND when the MAC has none.
KEX_RESULT TDisArpMgr_QueryAddr(TDisArpMgr* self, const uint8_t mac[6], const TGenericList** records);
// Cancels the outstanding probes and deletes every entry; no events.
KEX_RESULT TDisArpMgr_ClearArpTable(TDisArpMgr* self);

// Stores a sighting of (IP, MAC) at `now`: CREATED for a new pair, a refresh of
// the last-seen time for a known one.
KEX_RESULT TDisArpMgr_StoreData(TDisArpMgr* self, const TNetAddr* ip, const uint8_t mac[6], uint32_t now);

// The packet listener's callback (context = the manager).
void DisArpMgr_PacketEventCallback(const TDisData* data, void* context);
// The audit timer's callback: one audit pass.
void DisArpMgr_AuditTimerCallback(TTimerHandle handle, void* data);
// The manager's completion function of an audit probe.
void DisArpMgr_AuditTaskCallback(int32_t result, TDisArpAuditTask* task, void* context);
