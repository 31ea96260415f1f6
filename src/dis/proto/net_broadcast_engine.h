// TDisNetBroadcast: the network broadcast engine as the engine holder keeps it, a
// TNetBroadcast whose resume hook reaches the host's resume callback.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/proto/net_broadcast.h"

struct TDisNetBroadcast {
  TNetBroadcast* broadcast;
  TDisResumeCallback resume;  // the host's
  void* resumeData;
};

TDisNetBroadcast* DisNetBroadcast_New();
bool TDisNetBroadcast_Initialize(TDisNetBroadcast* engine);
// Closes every task's socket (no callbacks) and frees the engine.
void TDisNetBroadcast_Delete(TDisNetBroadcast* engine);
KEX_RESULT TDisNetBroadcast_SetResumeCallback(TDisNetBroadcast* engine,
                                              TDisResumeCallback callback, void* data);
// The inner list's resume hook: calls the host's resume callback, or logs WARN
// "resume callback is not set.". `data` is the engine.
void TDisNetBroadcast_ResumeCallback(void* data);

// WARN "Invalid port" outside 1..65535, else TNetBroadcast_StartBroadcast.
ListNode* TDisNetBroadcast_StartBroadcast(TDisNetBroadcast* engine, const TNetAddr* local,
                                          int32_t port, uint32_t durationMs,
                                          TNetBroadcastCallback callback, void* callbackData);
KEX_RESULT TDisNetBroadcast_StopBroadcast(TDisNetBroadcast* engine, ListNode* handle);
// TNetBroadcast_Progress of the inner list (host timer 109).
KEX_RESULT TDisNetBroadcast_Progress(TDisNetBroadcast* engine);
