// TNetBroadcastTask: one send-and-collect cycle of the network broadcast: the
// fixed SNMP probe sent to 255.255.255.255 at a port from its own UDP socket (and
// sent again twice, a second apart, since one lost datagram would hide an agent
// for the whole detection), then every answering datagram reported until the
// collection time is over.
#pragma once

#include <cstdint>

#include "dis/base/buffer.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"

enum TNetBroadcastTaskState : int32_t {
  NET_BROADCAST_TASK_STAT_INIT = 0,
  NET_BROADCAST_TASK_STAT_BINDING = 1,
  NET_BROADCAST_TASK_STAT_READY = 2,         // ready to send
  NET_BROADCAST_TASK_STAT_SENT = 3,
  NET_BROADCAST_TASK_STAT_SEND_PENDING = 4,
  NET_BROADCAST_TASK_STAT_RECEIVED = 5,      // at least one answer received
  NET_BROADCAST_TASK_STAT_DONE = 6,          // collection time over
};
const char* NetBroadcastTaskState_Name(int32_t state);  // "..._<Unknown>" outside

// Response callback events.
enum TNetBroadcastEvent : int32_t {
  NET_BROADCAST_EVENT_RECEIVED = 0,  // one answer (address, port, bytes valid during the call)
  NET_BROADCAST_EVENT_DONE = 1,      // collection time over; the task ends
  NET_BROADCAST_EVENT_FAILED = 2,    // a failure (bind or send: the task ends)
};
const char* NetBroadcastEvent_Name(int32_t event);  // "NET_BROADCAST_EVENT_<Unknown>" outside

// (event, task handle, sender or null, sender port, datagram or null, length, data)
typedef void (*TNetBroadcastCallback)(int32_t event, ListNode* handle, const TNetAddr* from,
                                      uint16_t port, const uint8_t* data, int32_t length,
                                      void* callbackData);

enum : int32_t {
  NET_BROADCAST_BIND_PORT_FIRST = 50000,
  NET_BROADCAST_BIND_PORT_COUNT = 10,  // 50000 .. 50009
  NET_BROADCAST_RECV_SIZE = 1024,
  NET_BROADCAST_SEND_COUNT = 3,       // the probe goes out this often in all
  NET_BROADCAST_RESEND_MS = 1000,     // apart
};

struct TNetBroadcastTask {
  int sock;               // IPv4 UDP socket, -1 when closed
  uint16_t port;          // destination port
  TNetAddr local;         // address to bind; type 0 when none
  TBuffer* datagram;      // the probe
  TNetBroadcastCallback callback;
  void* callbackData;
  uint32_t durationMs;    // collection time from creation
  int32_t state;          // TNetBroadcastTaskState
  uint32_t startTime;
  int32_t sends;          // probes sent so far
  uint32_t lastSendTime;  // tick of the last probe sent
};

// Probe buffer, socket (INFO "desc=[%d]"), state INIT, start time now. False
// (logged) on failure; nothing is held then.
bool TNetBroadcastTask_Initialize(TNetBroadcastTask* task, const TNetAddr* local, uint16_t port,
                                  uint32_t durationMs, TNetBroadcastCallback callback,
                                  void* callbackData);
// Closes the socket and frees the probe.
void TNetBroadcastTask_Finalize(TNetBroadcastTask* task);
// Binds the local address (when one is given) to the first free port of
// 50000..50009 and permits broadcast; the bind result (0, -3, or the last failure).
int TNetBroadcastTask_StartBind(TNetBroadcastTask* task);
// One waiting datagram into buf: its length; KEX_E_WOULDBLOCK when none; -1 (logged)
// on failure.
int TNetBroadcastTask_ReceiveResponse(TNetBroadcastTask* task, TNetAddr* from, uint16_t* port,
                                      uint8_t* buf, int32_t* length);
// One step. KEX_E_WOULDBLOCK while collecting, KEX_E_OK when finished, -1 on a
// failed bind or send. Events are reported last, so the callback may cancel the
// task (it must not be touched after a step that reported an event).
KEX_RESULT TNetBroadcastTask_DoTask(TNetBroadcastTask* task, ListNode* handle);
// The one place the state changes; logs the change.
void TNetBroadcastTask_SetState(TNetBroadcastTask* task, int32_t state);
