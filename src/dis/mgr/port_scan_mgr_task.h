// TDisPortScanMgrTask: the scan of one device. Its ports are probed a few at a
// time (the ports households most often open first), each unanswered probe is
// tried once more (twice on a device that answers other probes) before the
// port counts as closed, and each port's state is
// reported as soon as it is known; the record lists the ports in list order.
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

enum : int32_t {
  // Probes of one device in flight at once: enough that a device that drops
  // probes (each waits out its 1 s and 2 s) is not what the survey waits for
  // once the others are done, few enough that no device is flooded (the
  // probe budget bounds the rate in any case).
  DIS_PORTSCAN_DEVICE_IN_FLIGHT = 32,
  // A scan starts with this many probes out and adds one per probe that ends,
  // so a new device's first ports come soon even when many devices start at once.
  DIS_PORTSCAN_FIRST_WINDOW = 4,
  // A LAN answers within milliseconds: a first try waits 1 s, the second 2 s,
  // so a silent port costs what one 3 s probe did before.
  DIS_PORTSCAN_FIRST_TRY_MS = 1000,
  DIS_PORTSCAN_RETRY_MS = 2000,
  DIS_PORTSCAN_TRIES = 2,
  // A device that answers other probes drops few on purpose: a silent port of
  // it is more likely a lost frame on a poor line, so it gets one try more.
  DIS_PORTSCAN_TRIES_ANSWERING = 3,
};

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
// Makes the probe of one port (tests give their own kind); null when it cannot.
typedef TPortScanner* (*TDisPortScannerFactory)(const TNetAddr* target, uint16_t port, void* context);

// One port of the list (list order), and one probe in flight.
struct TDisPortScanSlot {
  uint16_t port;
  int8_t state;   // DIS_PORT_STATE_OPEN / _CLOSED, -1 while unknown
  uint8_t tries;  // probes sent so far
};
struct TDisPortScanProbe {
  TPortScanner* scanner;
  ListNode* handle;  // its engine handle
  int32_t slot;
};

struct TDisPortScanMgrTask {
  TDisPortScanner* engine;
  TDisPortScanData* data;
  int32_t mode;
  TString nicId;
  TNetAddr localAddr;
  uint8_t localMac[6];
  TNetAddr targetAddr;
  uint8_t targetMac[6];
  TDisPortScanSlot* slots;  // the manager's list, own copy
  int32_t slotCount;
  int32_t* order;     // slot indices in scan order
  int32_t nextOrder;  // next position of `order` to probe
  int32_t known;      // slots whose state is known
  TDisPortScanProbe probes[DIS_PORTSCAN_DEVICE_IN_FLIGHT];
  int32_t inFlight;
  int32_t inFlightCap;  // 1..DIS_PORTSCAN_DEVICE_IN_FLIGHT
  int32_t window;       // probes out at most now, growing to inFlightCap
  bool answering;       // some probe of the device got an answer (SYN+ACK or reset)
  int32_t cls;          // DIS_PORTSCAN_CLASS_...
  bool started;         // probing (a suspect may wait for its turn)
  TDisPortScannerFactory factory;  // null: the mode's scanner
  void* factoryContext;
  TDisPortScanMgrTaskCompletion completion;
  void* mgr;
  ListNode* node;  // in the manager's task list
  bool inEvent;    // a completion call is running
  bool doomed;     // deleted during that call: freed when it returns
};

// The scan order of a port list: the ports households most often open, in
// that order, then every other port in list order. `order` receives `count`
// indices into `ports`.
void DisPortScan_MakeScanOrder(const uint16_t* ports, int32_t count, int32_t* order);

// Checks what the mode needs (SYN: NIC ID "NIC ID is invalid.", local MAC
// "Local MAC address is invalid.", local address "Local Net address is
// invalid."), copies the ports and makes the record. Null on failure.
TDisPortScanMgrTask* DisPortScanMgrTask_New(TDisPortScanner* engine, int32_t mode, const TString* nicId,
                                            const uint8_t* localMac, const TNetAddr* localAddr,
                                            const TNetAddr* target, const uint8_t* targetMac, const TIntList* ports,
                                            TDisPortScanMgrTaskCompletion completion, void* mgr);
// Stops the running probes and frees the task (later, when called from inside
// the task's own completion call).
void TDisPortScanMgrTask_Delete(TDisPortScanMgrTask* task);
// Starts probing (up to the cap at once). KEX_E_ILLSTAT for an empty list,
// KEX_E_GENERIC when no probe can be started.
KEX_RESULT TDisPortScanMgrTask_Start(TDisPortScanMgrTask* task);
// Moves the task and its probes that wait for the wire to another class.
void TDisPortScanMgrTask_SetClass(TDisPortScanMgrTask* task, int32_t cls);
// The engine's completion of one probe (data is the task).
void DisPortScanMgrTask_PortScannerEventCallback(int32_t kind, TPortScanner* scanner, ListNode* handle, void* data);
