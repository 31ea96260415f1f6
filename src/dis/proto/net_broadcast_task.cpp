// The broadcast task's steps: bind, send the probe once, collect answers until the
// collection time is over.
#include "dis/proto/net_broadcast_task.h"

#include <unistd.h>

#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_udp.h"
#include "dis/proto/net_broadcast_probe.h"

const char* NetBroadcastTaskState_Name(int32_t state) {
  switch (state) {
    case NET_BROADCAST_TASK_STAT_INIT: return "NET_BROADCAST_TASK_STAT_INIT";
    case NET_BROADCAST_TASK_STAT_BINDING: return "NET_BROADCAST_TASK_STAT_BINDING";
    case NET_BROADCAST_TASK_STAT_READY: return "NET_BROADCAST_TASK_STAT_READY";
    case NET_BROADCAST_TASK_STAT_SENT: return "NET_BROADCAST_TASK_STAT_SENT";
    case NET_BROADCAST_TASK_STAT_SEND_PENDING: return "NET_BROADCAST_TASK_STAT_SEND_PENDING";
    case NET_BROADCAST_TASK_STAT_RECEIVED: return "NET_BROADCAST_TASK_STAT_RECEIVED";
    case NET_BROADCAST_TASK_STAT_DONE: return "NET_BROADCAST_TASK_STAT_DONE";
    default: return "NET_BROADCAST_TASK_STAT_<Unknown>";
  }
}

const char* NetBroadcastEvent_Name(int32_t event) {
  switch (event) {
    case NET_BROADCAST_EVENT_RECEIVED: return "NET_BROADCAST_EVENT_RECEIVED";
    case NET_BROADCAST_EVENT_DONE: return "NET_BROADCAST_EVENT_DONE";
    case NET_BROADCAST_EVENT_FAILED: return "NET_BROADCAST_EVENT_FAILED";
    default: return "NET_BROADCAST_EVENT_<Unknown>";
  }
}

void TNetBroadcastTask_SetState(TNetBroadcastTask* task, int32_t state) {
  if (task->state == state) return;
  KEX_LOG(KEX_LOG_INFO, "TNetBroadcastTask_SetState", "state changed; [%s]->[%s]",
          NetBroadcastTaskState_Name(task->state), NetBroadcastTaskState_Name(state));
  task->state = state;
}

bool TNetBroadcastTask_Initialize(TNetBroadcastTask* task, const TNetAddr* local, uint16_t port,
                                  uint32_t durationMs, TNetBroadcastCallback callback,
                                  void* callbackData) {
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcastTask_Initialize", "Invalid argument.");
    return false;
  }
  std::memset(task, 0, sizeof *task);
  task->sock = -1;
  if (local != nullptr) task->local = *local;
  task->port = port;
  task->callback = callback;
  task->callbackData = callbackData;
  task->durationMs = durationMs;
  task->datagram = FixedBuffer_New(kNetBroadcastProbe, NET_BROADCAST_PROBE_SIZE);
  if (task->datagram == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcastTask_Initialize", "FixedBuffer_New");
    return false;
  }
  task->sock = kexUdpOpenPeer(KEX_NETADDR_IPV4);
  if (task->sock < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcastTask_Initialize", "kexUdpOpenPeer");
    TBuffer_Delete(task->datagram);
    task->datagram = nullptr;
    task->sock = -1;
    return false;
  }
  KEX_LOG(KEX_LOG_INFO, "TNetBroadcastTask_Initialize", "desc=[%d]", task->sock);
  task->state = NET_BROADCAST_TASK_STAT_INIT;
  task->startTime = kexGetTickCountPeer();
  return true;
}

void TNetBroadcastTask_Finalize(TNetBroadcastTask* task) {
  if (task == nullptr) return;
  if (task->sock >= 0) close(task->sock);
  task->sock = -1;
  if (task->datagram != nullptr) TBuffer_Delete(task->datagram);
  task->datagram = nullptr;
}

int TNetBroadcastTask_StartBind(TNetBroadcastTask* task) {
  int result = 0;
  if (task->local.type != KEX_NETADDR_IPV4 && task->local.type != KEX_NETADDR_IPV6) {
    KEX_LOG(KEX_LOG_INFO, "TNetBroadcastTask_StartBind",
            "Local address invalid. bind process ignored.");
  } else {
    for (int i = 0; i < NET_BROADCAST_BIND_PORT_COUNT; ++i) {
      const uint16_t port = static_cast<uint16_t>(NET_BROADCAST_BIND_PORT_FIRST + i);
      result = kexUdpBindPeer(task->sock, &task->local, port);
      if (result == 0 || result == KEX_E_IOSLEEP) {
        KEX_LOG(KEX_LOG_INFO, "TNetBroadcastTask_StartBind", "Bind succeeded. port=[%d]", port);
        break;
      }
    }
  }
  const int on = 1;
  if (kexUdpSetOptionPeer(task->sock, KEX_UDP_OP_BROADCAST, &on) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcastTask_StartBind", "kexUdpSetOptionPeer");
    return KEX_E_GENERIC;
  }
  return result;
}

int TNetBroadcastTask_ReceiveResponse(TNetBroadcastTask* task, TNetAddr* from, uint16_t* port,
                                      uint8_t* buf, int32_t* length) {
  int ready = kexUdpCanReadWritePeer(task->sock, 1);
  if (ready < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcastTask_ReceiveResponse", "kexUdpCanReadWritePeer");
    return KEX_E_GENERIC;
  }
  if (ready == 0) return KEX_E_WOULDBLOCK;
  int n = kexUdpRecvFromPeer(task->sock, buf, NET_BROADCAST_RECV_SIZE, from, port);
  if (n == KEX_E_IOSLEEP) return KEX_E_WOULDBLOCK;
  if (n <= 0) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcastTask_ReceiveResponse", "kexUdpRecvFromPeer");
    return KEX_E_GENERIC;
  }
  *length = n;
  return n;
}

namespace {

void CheckDuration(TNetBroadcastTask* task) {
  if (kexGetTickCountPeer() - task->startTime > task->durationMs) {
    TNetBroadcastTask_SetState(task, NET_BROADCAST_TASK_STAT_DONE);
  }
}

void Report(const TNetBroadcastTask& task, int32_t event, ListNode* handle,
            const TNetAddr* from = nullptr, uint16_t port = 0, const uint8_t* data = nullptr,
            int32_t length = 0) {
  task.callback(event, handle, from, port, data, length, task.callbackData);
}

KEX_RESULT DoBind(TNetBroadcastTask* task, ListNode* handle) {
  int result = TNetBroadcastTask_StartBind(task);
  if (result == 0) {
    TNetBroadcastTask_SetState(task, NET_BROADCAST_TASK_STAT_READY);
  } else if (result == KEX_E_IOSLEEP) {
    TNetBroadcastTask_SetState(task, NET_BROADCAST_TASK_STAT_BINDING);
  } else {
    Report(*task, NET_BROADCAST_EVENT_FAILED, handle);
    return KEX_E_GENERIC;
  }
  CheckDuration(task);
  return KEX_E_WOULDBLOCK;
}

// The probe to 255.255.255.255 at the task's port: what the send returned.
int SendProbe(TNetBroadcastTask* task) {
  TNetAddr broadcast = {};
  broadcast.type = KEX_NETADDR_IPV4;
  std::memset(broadcast.address, 0xff, 4);
  return kexUdpSendToPeer(task->sock, task->datagram->data, task->datagram->size, &broadcast, task->port);
}

KEX_RESULT DoSend(TNetBroadcastTask* task, ListNode* handle) {
  int n = SendProbe(task);
  if (n >= 0) {
    task->sends = 1;
    task->lastSendTime = kexGetTickCountPeer();
    TNetBroadcastTask_SetState(task, NET_BROADCAST_TASK_STAT_SENT);
  } else if (n == KEX_E_IOSLEEP) {
    TNetBroadcastTask_SetState(task, NET_BROADCAST_TASK_STAT_SEND_PENDING);
  } else {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcastTask_DoTask", "TNetBroadcastTask_SendRequest");
    Report(*task, NET_BROADCAST_EVENT_FAILED, handle);
    return KEX_E_GENERIC;
  }
  CheckDuration(task);
  return KEX_E_WOULDBLOCK;
}

// The probe again while collecting: a failure here is logged only, the answers
// to the first probe still count.
void ResendWhenDue(TNetBroadcastTask* task) {
  if (task->sends <= 0 || task->sends >= NET_BROADCAST_SEND_COUNT) return;
  const uint32_t now = kexGetTickCountPeer();
  if (now - task->lastSendTime < NET_BROADCAST_RESEND_MS) return;
  task->lastSendTime = now;
  ++task->sends;
  if (SendProbe(task) < 0) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcastTask_DoTask", "resend failed; sends=[%d]", task->sends);
  }
}

KEX_RESULT DoReceive(TNetBroadcastTask* task, ListNode* handle) {
  ResendWhenDue(task);
  uint8_t buf[NET_BROADCAST_RECV_SIZE];
  TNetAddr from = {};
  uint16_t port = 0;
  int32_t length = 0;
  int n = TNetBroadcastTask_ReceiveResponse(task, &from, &port, buf, &length);
  if (n > 0) TNetBroadcastTask_SetState(task, NET_BROADCAST_TASK_STAT_RECEIVED);
  CheckDuration(task);
  const TNetBroadcastTask copy = *task;  // the callback may cancel the task
  if (n > 0) {
    Report(copy, NET_BROADCAST_EVENT_RECEIVED, handle, &from, port, buf, length);
  } else if (n != KEX_E_WOULDBLOCK) {
    KEX_LOG(KEX_LOG_ERROR, "TNetBroadcastTask_DoTask", "TNetBroadcastTask_ReceiveResponse");
    Report(copy, NET_BROADCAST_EVENT_FAILED, handle);  // collection goes on
  }
  return KEX_E_WOULDBLOCK;
}

}  // namespace

KEX_RESULT TNetBroadcastTask_DoTask(TNetBroadcastTask* task, ListNode* handle) {
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TNetBroadcastTask_DoTask", "Invalid argument.");
    return KEX_E_INVAL;
  }
  switch (task->state) {
    case NET_BROADCAST_TASK_STAT_INIT:
      return DoBind(task, handle);
    case NET_BROADCAST_TASK_STAT_BINDING:
      TNetBroadcastTask_SetState(task, NET_BROADCAST_TASK_STAT_READY);
      CheckDuration(task);
      return KEX_E_WOULDBLOCK;
    case NET_BROADCAST_TASK_STAT_READY:
      return DoSend(task, handle);
    case NET_BROADCAST_TASK_STAT_SENT:
    case NET_BROADCAST_TASK_STAT_SEND_PENDING:
    case NET_BROADCAST_TASK_STAT_RECEIVED:
      return DoReceive(task, handle);
    case NET_BROADCAST_TASK_STAT_DONE:
      Report(*task, NET_BROADCAST_EVENT_DONE, handle);
      return KEX_E_OK;
    default:
      return KEX_E_GENERIC;
  }
}
