// TDisPortScanMgr: scans the configured TCP ports of each device it is asked
// about, reporting each port at once and the whole record at the end. The scans
// of all devices run side by side under the engine holder's probe budget, each
// in its class: preferred and ordinary devices first, suspect addresses (forged
// or fought over) only two at a time and only with what the others leave.
#pragma once

#include <cstdint>

#include "dis/base/int_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data_portscan.h"
#include "dis/mgr/port_scan_mgr_task.h"
#include "dis/proto/dis_base.h"

enum TDisPortScanMgrEvent : int32_t {
  DIS_PORTSCAN_MGR_EVENT_DONE = 0,          // scan finished: the record holding every port's state
  DIS_PORTSCAN_MGR_EVENT_FAILED = 1,        // scan failed: no record
  DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED = 2,  // one port scanned: its state
};
// "DIS_PORTSCAN_MGR_EVENT_DONE" ... or "DIS_PORTSCAN_MGR_EVENTS_<Unknown>".
const char* DisPortScanMgrEvent_Name(int32_t event);

// state and data are borrowed for the call; either may be null (see above).
typedef void (*TDisPortScanMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisPortState* state,
                                             const TDisPortScanData* data, void* context);

enum : int32_t {
  DIS_PORTSCAN_SUSPECT_ACTIVE = 2,    // suspect scans probing at once
  DIS_PORTSCAN_SUSPECT_WAITING = 64,  // suspect scans waiting their turn at most
};

struct TDisPortScanMgr {
  TDisBase* base;
  int32_t mode;  // DIS_PORTSCAN_MODE_SYNSCAN at creation
  TString nicId;
  bool hasNicId;
  TNetAddr localAddr;  // type 0 until set
  uint8_t localMac[6];
  bool hasLocalMac;
  TIntList ports;  // 1..65535, in order
  TDisPortScanMgrEventCallback callback;
  void* context;
  TList tasks;  // TDisPortScanMgrTask*, one per device being scanned (or waiting)
  int32_t deviceInFlight;  // probes of one device at once (DIS_PORTSCAN_DEVICE_IN_FLIGHT)
  bool suspectsFullLogged;  // the refusal of a suspect scan was logged for this filling
  TDisPortScannerFactory factory;  // null: the mode's scanner
  void* factoryContext;
};

TDisPortScanMgr* DisPortScanMgr_New(TDisBase* base);
// Cancels every task (no events).
void TDisPortScanMgr_Delete(TDisPortScanMgr* self);
KEX_RESULT TDisPortScanMgr_SetEventCallback(TDisPortScanMgr* self, TDisPortScanMgrEventCallback callback,
                                            void* context);
// Looks the NIC's MAC up and keeps both; KEX_E_GENERIC ("kexDeviceGetMacAddrPeer")
// leaves the previous values.
KEX_RESULT TDisPortScanMgr_SetNicID(TDisPortScanMgr* self, const char* nicId);
// The NIC's MAC from the peer layer's adapter map.
KEX_RESULT TDisPortScanMgr_UpdateLocalMacAddr(TDisPortScanMgr* self, const char* nicId);
KEX_RESULT TDisPortScanMgr_SetLocalAddr(TDisPortScanMgr* self, const TNetAddr* addr);
KEX_RESULT TDisPortScanMgr_SetScanMode(TDisPortScanMgr* self, int32_t mode);
// Replaces the port list with the list's ports that lie in 1..65535, in order.
// An empty list is refused (KEX_E_INVAL).
KEX_RESULT TDisPortScanMgr_SetPortList(TDisPortScanMgr* self, const TIntList* ports);
// Starts scanning ip (mac: the target's, needed by the SYN mode). A scan of the
// IP already running: KEX_E_OK and nothing else. KEX_E_GENERIC when it cannot start.
KEX_RESULT TDisPortScanMgr_StartScan(TDisPortScanMgr* self, const TNetAddr* ip, const uint8_t* mac);
// StartScan in a class (DIS_PORTSCAN_CLASS_...; StartScan uses ORDINARY). A
// running scan of the IP only changes its class. A suspect scan waits while
// DIS_PORTSCAN_SUSPECT_ACTIVE others probe; beyond DIS_PORTSCAN_SUSPECT_WAITING
// waiting ones it is refused (KEX_E_GENERIC).
KEX_RESULT TDisPortScanMgr_StartScanAs(TDisPortScanMgr* self, const TNetAddr* ip, const uint8_t* mac, int32_t cls);
// Moves the scan of ip to another class; KEX_E_NOTFOUND when none runs.
KEX_RESULT TDisPortScanMgr_SetClass(TDisPortScanMgr* self, const TNetAddr* ip, int32_t cls);
// Probes of one device at once, 1..DIS_PORTSCAN_DEVICE_IN_FLIGHT, for scans started later.
KEX_RESULT TDisPortScanMgr_SetDeviceInFlight(TDisPortScanMgr* self, int32_t probes);
// Tests: probes of another kind, made by `factory` (null restores the mode's).
void TDisPortScanMgr_SetScannerFactoryForTest(TDisPortScanMgr* self, TDisPortScannerFactory factory, void* context);
// Cancels and removes the scan of ip; KEX_E_NOTFOUND when none. No events.
KEX_RESULT TDisPortScanMgr_RevokeRequest(TDisPortScanMgr* self, const TNetAddr* ip);
KEX_RESULT TDisPortScanMgr_CancelAllTask(TDisPortScanMgr* self);
// The manager keeps no results between scans: nothing to clear.
KEX_RESULT TDisPortScanMgr_ClearCache(TDisPortScanMgr* self, const TNetAddr* ip);
KEX_RESULT TDisPortScanMgr_ClearAllCache(TDisPortScanMgr* self);
