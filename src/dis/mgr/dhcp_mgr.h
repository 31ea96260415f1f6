// TDisDhcpMgr: host names and vendor classes from DHCP requests. A request
// carries only the client's MAC, so its IP comes from the ARP manager's table;
// requests whose MAC has no IP yet wait in a pending list that a timer retries.
#pragma once

#include <cstdint>

#include "dis/base/dis_timer.h"
#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/dis_data_dhcp.h"
#include "dis/mgr/net_addr_map.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dis_base.h"

enum TDisDhcpMgrEvent : int32_t {
  DIS_DHCP_MGR_EVENT_CREATED = 0,  // first DHCP record cached for an IP
};
// "DIS_DHCP_MGR_EVENT_CREATED" or "DIS_DHCP_MGR_EVENT_<Unknown>".
const char* DisDhcpMgrEvent_Name(int32_t event);

// (event, IP, record, context); both valid during the call only.
typedef void (*TDisDhcpMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisDhcpData* data,
                                         void* context);

enum : int32_t {
  DIS_DHCP_MGR_QUERY_PERIOD = 60000,  // ms between retries of the pending list
  DIS_DHCP_MGR_MAX_RETRY = 10,        // look-ups per pending request after the first
  DIS_DHCP_MGR_PENDING_LIMIT = 1024,  // pending requests; far above any household
};

struct TDisDhcpPendingItem {
  TDisDhcpData* data;  // own copy
  int32_t retry;       // 0 at creation
  int32_t maxRetry;    // the maximum retry when the item was created
};

struct TDisDhcpMgr {
  TDisBase* base;
  TDisArpMgr* arpMgr;  // not owned
  TNetAddr localAddr;
  TNetAddr subnetMask;
  bool hasNetAddrInfo;
  TDisPacketListener* listener;  // not owned
  ListNode* listenHandle;
  TDisDhcpMgrEventCallback callback;
  void* context;
  TTimerHandle queryTimer;
  int32_t queryPeriod;
  int32_t maxRetry;
  TDisNetAddrMap cache;   // TDisDhcpData per IP
  TGenericList pending;   // TDisDhcpPendingItem
  int32_t pendingLimit;
  bool pendingLimitLogged;
};

// The ARP manager is only consulted, never owned: it must outlive this manager.
TDisDhcpMgr* DisDhcpMgr_New(TDisBase* base, TDisPacketListener* listener, TDisArpMgr* arpMgr);
// Stops listening (WARN "DHCP manager listening packet. force quit." when it
// still was) and the query timer; frees the cache and the pending list.
void TDisDhcpMgr_Delete(TDisDhcpMgr* self);

KEX_RESULT TDisDhcpMgr_SetEventCallback(TDisDhcpMgr* self, TDisDhcpMgrEventCallback callback, void* context);
KEX_RESULT TDisDhcpMgr_SetNetAddrInfo(TDisDhcpMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask);
KEX_RESULT TDisDhcpMgr_StartListenPacket(TDisDhcpMgr* self);
KEX_RESULT TDisDhcpMgr_StopListenPacket(TDisDhcpMgr* self);
// 0 is refused; re-schedules a pending query timer.
KEX_RESULT TDisDhcpMgr_SetQueryPeriod(TDisDhcpMgr* self, int32_t period);
// Negative is refused; items already pending keep their limit.
KEX_RESULT TDisDhcpMgr_SetQueryMaxRetry(TDisDhcpMgr* self, int32_t maxRetry);
KEX_RESULT TDisDhcpMgr_ClearCache(TDisDhcpMgr* self, const TNetAddr* ip);
KEX_RESULT TDisDhcpMgr_ClearAllCache(TDisDhcpMgr* self);
int32_t TDisDhcpMgr_PendingCount(const TDisDhcpMgr* self);

// Stores the record for each IP of the MAC's ARP records; KEX_E_IGNORED at the
// first IP outside the local network, KEX_E_GENERIC when a store fails.
KEX_RESULT TDisDhcpMgr_DoQuery(TDisDhcpMgr* self, const TDisDhcpData* data, const TGenericList* arpRecords);
KEX_RESULT TDisDhcpMgr_StoreData(TDisDhcpMgr* self, const TDisDhcpData* data, const TNetAddr* ip);

// The packet listener's callback and the query timer's callback.
void DisDhcpMgr_PacketEventCallback(const TDisData* data, void* context);
void DisDhcpMgr_AuditTimerCallback(TTimerHandle handle, void* data);
