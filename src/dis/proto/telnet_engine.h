// TDisTelnet: the engine that connects Telnet clients and lets each collect
// data for 15 seconds after its connection is up, five tasks per call.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/proto/telnet_client.h"

enum : int32_t {
  TELNET_DONE_WINDOW_ENDED = 0,
  TELNET_DONE_FAILURE = 1,
  TELNET_DONE_CONNECT_TIMEOUT = 2,
  TELNET_COLLECT_WINDOW_MS = 15000,
};

// Called when the window has ended or the connection failed. The task stays
// queued (and the callback is called again on the next progress call) until the
// callback ends it with TDisTelnet_CancelConnect. The telnet's event callback
// (which runs inside a progress call) must not cancel the task.
typedef void (*TDisTelnetCallback)(int32_t kind, ListNode* task, TTelnet* telnet, void* data);

struct TDisTelnet {
  TDisTaskQueue queue;
};

bool TDisTelnet_Initialize(TDisTelnet* engine);
void TDisTelnet_Finalize(TDisTelnet* engine);
TDisTelnet* DisTelnet_New();
void TDisTelnet_Delete(TDisTelnet* engine);
KEX_RESULT TDisTelnet_SetResumeCallback(TDisTelnet* engine, TDisResumeCallback callback, void* data);

ListNode* TDisTelnet_StartConnect(TDisTelnet* engine, TTelnet* telnet, TDisTelnetCallback callback, void* data);
// Closes the telnet's socket when it got one, and removes the task.
KEX_RESULT TDisTelnet_CancelConnect(TDisTelnet* engine, ListNode* task);
KEX_RESULT TDisTelnet_Progress(TDisTelnet* engine);
