// TDisFtpMgr: the FTP banner manager. It has the shape of the other request
// managers (task list, events, revoke, cancel, clear), but nothing starts a
// request on it: it only takes part in the core library's revoke, cancel and
// clear sequences.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/mgr/dis_data_banner.h"
#include "dis/proto/dis_base.h"

enum TDisFtpMgrEvent : int32_t {
  DIS_FTP_MGR_EVENT_CREATED = 0,
  DIS_FTP_MGR_EVENT_UPDATED = 1,
  DIS_FTP_MGR_EVENT_FAILED = 2,
};
// "DIS_FTP_MGR_EVENT_CREATED" ... or "DIS_FTP_MGR_EVENTS_<Unknown>".
const char* DisFtpMgrEvent_Name(int32_t event);

typedef void (*TDisFtpMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisFtpData* data, void* context);

struct TDisFtpMgrTask {
  TDisFtp* engine;
  ListNode* session;  // the transfer's handle
  TNetAddr ip;
  TDisFtpData* data;
  ListNode* node;  // in the manager's task list
};

struct TDisFtpMgr {
  TDisBase* base;
  TDisFtpMgrEventCallback callback;
  void* context;
  TList tasks;  // TDisFtpMgrTask*, owned
};

TDisFtpMgr* DisFtpMgr_New(TDisBase* base);
void TDisFtpMgr_Delete(TDisFtpMgr* self);
KEX_RESULT TDisFtpMgr_SetEventCallback(TDisFtpMgr* self, TDisFtpMgrEventCallback callback, void* context);
// Cancels the transfer of the first task for ip; KEX_E_NOTFOUND when none.
KEX_RESULT TDisFtpMgr_RevokeRequest(TDisFtpMgr* self, const TNetAddr* ip);
KEX_RESULT TDisFtpMgr_CancelAllRequest(TDisFtpMgr* self);
// Nothing is cached: both check their arguments only.
KEX_RESULT TDisFtpMgr_ClearCache(TDisFtpMgr* self, const TNetAddr* ip);
KEX_RESULT TDisFtpMgr_ClearAllCache(TDisFtpMgr* self);
