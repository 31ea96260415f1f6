// TDisPortScanner: the engine that advances port scanners of either kind and
// reports open / not open / scanner failure. Every probe in flight is advanced
// on each progress call; a probe not yet sent waits for a token of the shared
// probe budget, and among waiting probes the better class goes first (first
// come, first served within a class).
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/base/probe_budget.h"
#include "dis/proto/port_scanner.h"

enum : int32_t { PORT_SCAN_OPEN = 0, PORT_SCAN_NOT_OPEN = 1, PORT_SCAN_FAILURE = 2 };

// Classes of probes, best first: devices that answered or spoke a protocol,
// devices known only from ARP they sent, and addresses that look forged.
enum TDisPortScanClass : int32_t {
  DIS_PORTSCAN_CLASS_PREFERRED = 0,
  DIS_PORTSCAN_CLASS_ORDINARY = 1,
  DIS_PORTSCAN_CLASS_SUSPECT = 2,
  DIS_PORTSCAN_CLASS_COUNT = 3,
};
// "DIS_PORTSCAN_CLASS_PREFERRED" ... or "DIS_PORTSCAN_CLASS_<Unknown>".
const char* DisPortScanClass_Name(int32_t cls);

// How often probes in flight look for their answers: answers on a LAN come
// within a few milliseconds, so a short poll keeps each port's result prompt.
enum : uint32_t { PORT_SCAN_ANSWER_POLL_MS = 10 };
// Tokens of the budget that port probes leave to the other probing engines.
enum : int32_t { PORT_SCAN_BUDGET_RESERVE = 4 };

// The scanner stays the caller's; release it with TPortScanner_Release.
typedef void (*TDisPortScannerCallback)(int32_t kind, TPortScanner* scanner, ListNode* task, void* data);

struct TDisPortScanner {
  TDisTaskQueue queue;
  TDisProbeBudget* budget;                   // null: probes are sent without waiting
  int32_t unsent[DIS_PORTSCAN_CLASS_COUNT];  // probes waiting for a token, per class
};

bool TDisPortScanner_Initialize(TDisPortScanner* engine);
void TDisPortScanner_Finalize(TDisPortScanner* engine);
TDisPortScanner* DisPortScanner_New();
void TDisPortScanner_Delete(TDisPortScanner* engine);
KEX_RESULT TDisPortScanner_SetResumeCallback(TDisPortScanner* engine, TDisResumeCallback callback, void* data);
// The budget every probe takes a token from (the engine holder's); null for none.
KEX_RESULT TDisPortScanner_SetProbeBudget(TDisPortScanner* engine, TDisProbeBudget* budget);

// A probe of the ordinary class.
ListNode* TDisPortScanner_StartScan(TDisPortScanner* engine, TPortScanner* scanner, TDisPortScannerCallback callback,
                                    void* data);
ListNode* TDisPortScanner_StartScanAs(TDisPortScanner* engine, TPortScanner* scanner, int32_t cls,
                                      TDisPortScannerCallback callback, void* data);
// Moves a probe that is not sent yet to another class (a sent one keeps going).
KEX_RESULT TDisPortScanner_SetTaskClass(TDisPortScanner* engine, ListNode* task, int32_t cls);
KEX_RESULT TDisPortScanner_CancelScan(TDisPortScanner* engine, ListNode* task);
KEX_RESULT TDisPortScanner_Progress(TDisPortScanner* engine);
// Milliseconds until the next progress call has something to do: the next
// token while probes wait to be sent, the answer poll while probes are in
// flight; -1 when the engine is idle.
int32_t TDisPortScanner_NextDelayMs(TDisPortScanner* engine);
