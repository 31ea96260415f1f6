// TDisSsdp: the engine that advances SSDP search transactions, five per
// progress call, passing every received answer to the task's response callback.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/proto/ssdp_txn.h"

// failure is 0 when the listening window ended normally.
typedef void (*TDisSsdpCallback)(int32_t failure, ListNode* task, TSsdpTxn* txn, void* data);
typedef void (*TDisSsdpResponseCallback)(ListNode* task, TSsdpTxn* txn, TSsdpResponse* response, void* data);

struct TDisSsdp {
  TDisTaskQueue queue;
  ListNode* current;  // the task being advanced, for the response hook
};

bool TDisSsdp_Initialize(TDisSsdp* engine);
void TDisSsdp_Finalize(TDisSsdp* engine);
TDisSsdp* DisSsdp_New();
void TDisSsdp_Delete(TDisSsdp* engine);
KEX_RESULT TDisSsdp_SetResumeCallback(TDisSsdp* engine, TDisResumeCallback callback, void* data);

// Queues the transaction (which stays the caller's: delete it with
// TSsdpTxn_Delete after completion or cancellation). Returns the task handle.
ListNode* TDisSsdp_SendRequest(TDisSsdp* engine, TSsdpTxn* txn, TDisSsdpCallback callback,
                               TDisSsdpResponseCallback responseCallback, void* data);
KEX_RESULT TDisSsdp_CancelRequest(TDisSsdp* engine, ListNode* task);
KEX_RESULT TDisSsdp_Progress(TDisSsdp* engine);
