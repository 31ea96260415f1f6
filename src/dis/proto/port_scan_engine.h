// TDisPortScanner: the engine that advances port scanners of either kind, five
// per progress call, and reports open / not open / scanner failure.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/proto/port_scanner.h"

enum : int32_t { PORT_SCAN_OPEN = 0, PORT_SCAN_NOT_OPEN = 1, PORT_SCAN_FAILURE = 2 };

// The scanner stays the caller's; release it with TPortScanner_Release.
typedef void (*TDisPortScannerCallback)(int32_t kind, TPortScanner* scanner, ListNode* task, void* data);

struct TDisPortScanner {
  TDisTaskQueue queue;
};

bool TDisPortScanner_Initialize(TDisPortScanner* engine);
void TDisPortScanner_Finalize(TDisPortScanner* engine);
TDisPortScanner* DisPortScanner_New();
void TDisPortScanner_Delete(TDisPortScanner* engine);
KEX_RESULT TDisPortScanner_SetResumeCallback(TDisPortScanner* engine, TDisResumeCallback callback, void* data);

ListNode* TDisPortScanner_StartScan(TDisPortScanner* engine, TPortScanner* scanner, TDisPortScannerCallback callback,
                                    void* data);
KEX_RESULT TDisPortScanner_CancelScan(TDisPortScanner* engine, ListNode* task);
KEX_RESULT TDisPortScanner_Progress(TDisPortScanner* engine);
