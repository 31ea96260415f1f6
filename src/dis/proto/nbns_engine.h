// TDisNbns: the engine that advances many node status queries, five per
// progress call, and reports each one's outcome to its caller.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/proto/nbns_message.h"

// failure is 0 when the answer was parsed, 1 for a time-out or an error. The
// message stays the caller's.
typedef void (*TDisNbnsCallback)(TNbnsMessage* msg, ListNode* task, int32_t failure, void* data);

struct TDisNbns {
  TDisTaskQueue queue;
};

bool TDisNbns_Initialize(TDisNbns* engine);
void TDisNbns_Finalize(TDisNbns* engine);
TDisNbns* DisNbns_New();
// Drops pending queries without completion calls (their messages stay the callers').
void TDisNbns_Delete(TDisNbns* engine);
KEX_RESULT TDisNbns_SetResumeCallback(TDisNbns* engine, TDisResumeCallback callback, void* data);

// Queues the query; returns its task handle or null.
ListNode* TDisNbns_SendRequest(TDisNbns* engine, TNbnsMessage* msg, TDisNbnsCallback callback, void* data);
// Removes the task without calling back.
KEX_RESULT TDisNbns_CancelRequest(TDisNbns* engine, ListNode* task);
KEX_RESULT TDisNbns_Progress(TDisNbns* engine);
