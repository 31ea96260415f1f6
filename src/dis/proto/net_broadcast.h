// TNetBroadcast: the broadcast task list. Tasks run strictly one after another:
// each progress call advances only the first task, by one step.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/proto/net_broadcast_task.h"

struct TNetBroadcast {
  TDisTaskQueue queue;  // TNetBroadcastTaskList, one task per progress call
};

TNetBroadcast* NetBroadcast_New();
bool TNetBroadcast_Initialize(TNetBroadcast* broadcast);
// Closes every task's socket; no callbacks.
void TNetBroadcast_Finalize(TNetBroadcast* broadcast);
void TNetBroadcast_Delete(TNetBroadcast* broadcast);
// The hook called when the list gets its first task.
KEX_RESULT TNetBroadcast_SetResumeCallback(TNetBroadcast* broadcast, TDisResumeCallback hook,
                                           void* data);

// Queues a broadcast of the probe to 255.255.255.255:port from a socket bound to
// `local` (may be null), collecting answers for durationMs. Task handle or null
// (WARN "Invalid argument." for no engine or duration 0, ERROR "Invalid port."
// outside 1..65535, WARN "Invalid callback function.").
ListNode* TNetBroadcast_StartBroadcast(TNetBroadcast* broadcast, const TNetAddr* local,
                                       int32_t port, uint32_t durationMs,
                                       TNetBroadcastCallback callback, void* callbackData);
// Closes the task's socket and removes it without calling back.
KEX_RESULT TNetBroadcast_CancelBroadcast(TNetBroadcast* broadcast, ListNode* handle);
// One step of the first task. KEX_E_WOULDBLOCK while tasks remain, KEX_E_OK when
// none (INFO "Task list is empty." when there was none to begin with).
KEX_RESULT TNetBroadcast_Progress(TNetBroadcast* broadcast);
