// TDisPortScanMgrTask: the scan of one device, its ports probed one after the
// other (TCP connect or SYN), each result added to the device's record.
#pragma once

#include <cstdint>

#include "dis/base/int_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data_portscan.h"
#include "dis/proto/port_scan_engine.h"

enum TDisPortScanMode : int32_t {
  DIS_PORTSCAN_MODE_TCPSCAN = 0,  // TCP connect scanner
  DIS_PORTSCAN_MODE_SYNSCAN = 1,  // SYN scanner on the capture interface
};
// "DIS_PORTSCAN_MODE_TCPSCAN" ... or "DIS_PORTSCAN_MODE_<Unknown>".
const char* DisPortScanMode_Name(int32_t mode);

// What the task tells its manager.
enum TDisPortScanMgrTaskEvent : int32_t {
  DIS_PORTSCAN_MGR_TASK_DONE = 0,          // every port scanned; the record is complete
  DIS_PORTSCAN_MGR_TASK_FAILED = 1,        // the scan cannot go on
  DIS_PORTSCAN_MGR_TASK_PORT_SCANNED = 2,  // one port's state
};

struct TDisPortScanMgrTask;
// state is given for PORT_SCANNED, data for DONE (both borrowed). After DONE or
// FAILED the manager deletes the task.
typedef void (*TDisPortScanMgrTaskCompletion)(TDisPortScanMgrTask* task, int32_t event, const TDisPortState* state,
                                              const TDisPortScanData* data, void* mgr);

struct TDisPortScanMgrTask {
  TDisPortScanner* engine;
  TDisPortScanData* data;
  TPortScanner* scanner;  // the probe running now, or null
  ListNode* handle;       // its engine handle
  int32_t mode;
  TString nicId;
  TNetAddr localAddr;
  uint8_t localMac[6];
  TNetAddr targetAddr;
  uint8_t targetMac[6];
  TIntList ports;     // own copy of the manager's list
  ListNode* current;  // the port being scanned
  TDisPortScanMgrTaskCompletion completion;
  void* mgr;
  ListNode* node;  // in the manager's task list
  bool inEvent;    // a completion call is running
  bool doomed;     // deleted during that call: freed when it returns
};

// Checks what the mode needs (SYN: NIC ID "NIC ID is invalid.", local MAC
// "Local MAC address is invalid.", local address "Local Net address is
// invalid."), copies the ports and makes the record. Null on failure.
TDisPortScanMgrTask* DisPortScanMgrTask_New(TDisPortScanner* engine, int32_t mode, const TString* nicId,
                                            const uint8_t* localMac, const TNetAddr* localAddr,
                                            const TNetAddr* target, const uint8_t* targetMac, const TIntList* ports,
                                            TDisPortScanMgrTaskCompletion completion, void* mgr);
// Stops the running probe and frees the task (later, when called from inside
// the task's own completion call).
void TDisPortScanMgrTask_Delete(TDisPortScanMgrTask* task);
// Probes the first port. KEX_E_GENERIC when it cannot be started.
KEX_RESULT TDisPortScanMgrTask_Start(TDisPortScanMgrTask* task);
// Probes the current port with a scanner of the task's mode.
KEX_RESULT TDisPortScanMgrTask_DoPortScan(TDisPortScanMgrTask* task);
// The engine's completion of one probe (data is the task).
void DisPortScanMgrTask_PortScannerEventCallback(int32_t kind, TPortScanner* scanner, ListNode* handle, void* data);
