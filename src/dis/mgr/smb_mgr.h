// TDisSmbMgr: host names, OS versions and server roles from SMB browser
// announcements, cached per IP; CREATED for the first announcement of an
// address, UPDATED when a later one differs.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data_smb.h"
#include "dis/mgr/net_addr_map.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dis_base.h"

enum TDisSmbMgrEvent : int32_t {
  DIS_SMB_MGR_EVENT_CREATED = 0,  // first SMB record cached for an IP
  DIS_SMB_MGR_EVENT_UPDATED = 1,  // the cached record was replaced by a different one
};
// "DIS_SMB_MGR_EVENT_CREATED" ... or "DIS_SMB_MGR_EVENTS".
const char* DisSmbMgrEvent_Name(int32_t event);

// (event, IP, record, context); both valid during the call only.
typedef void (*TDisSmbMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisSmbData* data, void* context);

struct TDisSmbMgr {
  TDisBase* base;
  TNetAddr localAddr;
  TNetAddr subnetMask;
  bool hasNetAddrInfo;
  TDisPacketListener* listener;  // not owned
  ListNode* listenHandle;
  TDisSmbMgrEventCallback callback;
  void* context;
  TDisNetAddrMap cache;  // TDisSmbData per IP
};

TDisSmbMgr* DisSmbMgr_New(TDisBase* base, TDisPacketListener* listener);
// Stops listening (WARN "SMB manager listening packet. force to quit." when it
// still was) and frees the cache.
void TDisSmbMgr_Delete(TDisSmbMgr* self);

KEX_RESULT TDisSmbMgr_SetEventCallback(TDisSmbMgr* self, TDisSmbMgrEventCallback callback, void* context);
KEX_RESULT TDisSmbMgr_SetNetAddrInfo(TDisSmbMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask);
KEX_RESULT TDisSmbMgr_StartListenPacket(TDisSmbMgr* self);
KEX_RESULT TDisSmbMgr_StopListenPacket(TDisSmbMgr* self);
KEX_RESULT TDisSmbMgr_ClearCache(TDisSmbMgr* self, const TNetAddr* ip);
KEX_RESULT TDisSmbMgr_ClearAllCache(TDisSmbMgr* self);

// Caches the record under its IP: CREATED, UPDATED or nothing when unchanged.
KEX_RESULT TDisSmbMgr_StoreData(TDisSmbMgr* self, const TDisSmbData* data);
// The packet listener's callback (context = the manager).
void DisSmbMgr_PacketEventCallback(const TDisData* data, void* context);
