// TDisTelnetMgr: reads the greeting a device sends on its SSH (22) or Telnet
// (23) port and reports it as an SSH or Telnet banner record. The record is
// bounded: a device that never stops sending is cut off with what it sent.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/timer.h"
#include "dis/base/tlist.h"
#include "dis/mgr/dis_data_banner.h"
#include "dis/proto/dis_base.h"

enum TDisTelnetMgrEvent : int32_t {
  DIS_TELNET_MGR_EVENT_CREATED = 0,  // the connection ended normally; the record holds what came
  DIS_TELNET_MGR_EVENT_UPDATED = 1,  // never sent by this manager
  DIS_TELNET_MGR_EVENT_FAILED = 2,   // the connection failed to open or ended in error; no record
};
// "DIS_TELNET_MGR_EVENT_CREATED" ... or "DIS_TELNET_MGR_EVENTS_<Unknown>".
const char* DisTelnetMgrEvent_Name(int32_t event);

enum : int32_t {
  // Banner items and bytes kept per record; reaching either ends the connection.
  DIS_TELNET_MGR_ITEM_LIMIT = 32,
  DIS_TELNET_MGR_BYTE_LIMIT = 4096,
  // How long answers to the device's option negotiation may wait for room in
  // the socket before they are given up.
  DIS_TELNET_MGR_SEND_WAIT_MS = 200,
};

// data is a TDisSshData (port 22) or TDisTelnetData (port 23), borrowed; null for FAILED.
typedef void (*TDisTelnetMgrEventCallback)(int32_t event, const TNetAddr* ip, uint16_t port, const TDisData* data,
                                           void* context);

struct TDisTelnetMgrTask {
  TDisBase* base;
  TTelnet* telnet;
  ListNode* handle;  // the Telnet engine's, while connected
  TNetAddr ip;
  uint16_t port;
  void* mgr;
  TDisBannerData* data;  // TDisSshData or TDisTelnetData
  ListNode* node;        // in the manager's task list
  int32_t bytes;         // banner bytes kept
  bool full;             // a bound was reached: the rest is ignored
  TTimerHandle endTimer; // ends a full task outside the engine's progress call
  bool sshInVersion;     // port 22: the "SSH-" line has begun
  bool sshDone;          // port 22: its line end came; the rest is ignored
};

struct TDisTelnetMgr {
  TDisBase* base;
  TNetAddr localAddr;  // type 0: no bind
  TDisTelnetMgrEventCallback callback;
  void* context;
  TList tasks;  // TDisTelnetMgrTask*, owned
};

TDisTelnetMgr* DisTelnetMgr_New(TDisBase* base);
// Cancels every task (no events).
void TDisTelnetMgr_Delete(TDisTelnetMgr* self);
KEX_RESULT TDisTelnetMgr_SetEventCallback(TDisTelnetMgr* self, TDisTelnetMgrEventCallback callback, void* context);
// The address connections are made from; null: none.
KEX_RESULT TDisTelnetMgr_SetLocalAddr(TDisTelnetMgr* self, const TNetAddr* addr);
// Connects to ip:port (22 or 23, else KEX_E_GENERIC) and collects its greeting.
// Several requests for one IP and port may run side by side.
KEX_RESULT TDisTelnetMgr_StartRequest(TDisTelnetMgr* self, const TNetAddr* ip, uint16_t port);
// Cancels and removes the first task for the IP; KEX_E_NOTFOUND when none.
KEX_RESULT TDisTelnetMgr_RevokeRequest(TDisTelnetMgr* self, const TNetAddr* ip);
KEX_RESULT TDisTelnetMgr_CancelAllRequest(TDisTelnetMgr* self);
// Nothing is cached: checks its argument only.
KEX_RESULT TDisTelnetMgr_ClearAllCache(TDisTelnetMgr* self);

// The Telnet client's events for a task (data is the task).
void DisTelnetMgrTask_TelnetEventCallback(int32_t event, TTelnet* telnet, const uint8_t* bytes, int32_t length,
                                          void* data);
// The Telnet engine's end of a task's connection (data is the task).
void DisTelnetMgrTask_ConnectEventCallback(int32_t kind, ListNode* handle, TTelnet* telnet, void* data);
