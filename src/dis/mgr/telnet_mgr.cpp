// TDisTelnetMgr: banner tasks over the Telnet engine: received text split into
// banner items (bounded), negotiation answers written back, and the created /
// failed events when the connection ends.
#include "dis/mgr/telnet_mgr.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/mgr/mgr_events.h"
#include "dis/mgr/mgr_tasks.h"

namespace {

const char* const kEventNames[] = {"DIS_TELNET_MGR_EVENT_CREATED", "DIS_TELNET_MGR_EVENT_UPDATED",
                                   "DIS_TELNET_MGR_EVENT_FAILED"};

bool IsIpAddr(const TNetAddr* ip) {
  return ip != nullptr && (ip->type == KEX_NETADDR_IPV4 || ip->type == KEX_NETADDR_IPV6);
}

void TaskCancel(TDisTelnetMgrTask* task) {
  if (task->endTimer != nullptr) {
    TDisTimer_CancelTimer(task->base->timer, task->endTimer);
    task->endTimer = nullptr;
  }
  if (task->handle != nullptr) {
    TDisTelnet_CancelConnect(task->base->telnet, task->handle);
    task->handle = nullptr;
  }
}

void TaskDelete(TDisTelnetMgrTask* task) {
  TaskCancel(task);
  if (task->telnet != nullptr) TTelnet_Delete(task->telnet);
  if (task->data != nullptr) TDisData_Delete(task->data);
  std::free(task);
}

void Unlink(TDisTelnetMgr* self, TDisTelnetMgrTask* task) {
  if (task->node == nullptr) return;
  TList_Remove(&self->tasks, task->node);
  task->node = nullptr;
}

const TNetAddr* TaskIp(const void* task) { return &static_cast<const TDisTelnetMgrTask*>(task)->ip; }

bool RemoveTask(void* mgr, void* task) {
  Unlink(static_cast<TDisTelnetMgr*>(mgr), static_cast<TDisTelnetMgrTask*>(task));
  TaskDelete(static_cast<TDisTelnetMgrTask*>(task));
  return false;
}

const TDisMgrEventNames kEvents = {"TDisTelnetMgr_SetEventCallback", "invalid argument.",
                                   "TDisTelnetMgr_RaiseEvent", "callback function is not set.",
                                   DisTelnetMgrEvent_Name};
const TDisMgrTaskRule kTasks = {"TDisTelnetMgr_RevokeRequest", "TDisTelnetMgr_CancelAllRequest",
                                "TELNET tasks remain=[%d]", TaskIp, RemoveTask, nullptr};

// The end of a task: its connection closed, off the list, the event, deleted.
void TaskEnd(TDisTelnetMgrTask* task, bool success) {
  auto* self = static_cast<TDisTelnetMgr*>(task->mgr);
  TaskCancel(task);
  Unlink(self, task);
  const TNetAddr ip = task->ip;
  if (success) {
    DisMgrEvents_Raise(self, kEvents, DIS_TELNET_MGR_EVENT_CREATED, &ip, task->port,
                       static_cast<const TDisData*>(task->data));
  } else {
    DisMgrEvents_Raise(self, kEvents, DIS_TELNET_MGR_EVENT_FAILED, &ip, task->port, nullptr);
  }
  TaskDelete(task);
  KEX_LOG(KEX_LOG_INFO, "DisTelnetMgr_TaskEventCallback", "TELNET tasks remain=[%d]", self->tasks.count);
}

void EndTimerCallback(TTimerHandle /*handle*/, void* data) {
  auto* task = static_cast<TDisTelnetMgrTask*>(data);
  task->endTimer = nullptr;  // one-shot: already gone
  KEX_LOG(KEX_LOG_INFO, "DisTelnetMgrTask_EndTimerCallback", "banner bound reached. connection ended.");
  TaskEnd(task, true);
}

// Appends one banner item unless a bound is reached; then the task is ended
// from a timer, since the engine's progress call is running now.
void AddItem(TDisTelnetMgrTask* task, const char* bytes, int32_t length) {
  if (task->full) return;
  if (task->data->items.count >= DIS_TELNET_MGR_ITEM_LIMIT || task->bytes + length > DIS_TELNET_MGR_BYTE_LIMIT) {
    KEX_LOG(KEX_LOG_WARN, "DisTelnetMgrTask_AddItem", "banner bound reached; items=[%d] bytes=[%d]",
            task->data->items.count, task->bytes);
    task->full = true;
    task->endTimer = TDisTimer_StartTimer(task->base->timer, 0, EndTimerCallback, task);
    if (task->endTimer == nullptr) KEX_LOG(KEX_LOG_ERROR, "DisTelnetMgrTask_AddItem", "TDisTimer_StartTimer");
    return;
  }
  const KEX_RESULT rc = task->port == 22 ? TDisSshData_AddItem(static_cast<TDisSshData*>(task->data), bytes, length)
                                         : TDisTelnetData_AddItem(static_cast<TDisTelnetData*>(task->data), bytes,
                                                                  length);
  if (rc != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisTelnetMgrTask_AddItem", "AddItem:%s", Kex_ErrorCodeName(rc));
    return;
  }
  task->bytes += length;
}

// Adds bytes[begin, end) without white space (bytes 0..32) at either end, when anything remains.
void AddTrimmed(TDisTelnetMgrTask* task, const uint8_t* bytes, int32_t begin, int32_t end) {
  while (begin < end && bytes[begin] <= 32) ++begin;
  while (end > begin && bytes[end - 1] <= 32) --end;
  if (end > begin) AddItem(task, reinterpret_cast<const char*>(bytes) + begin, end - begin);
}

// One SSH piece is one item. The identification line ends the greeting: what
// follows its line end is the binary key exchange, which is not banner text.
void AddSshPiece(TDisTelnetMgrTask* task, const uint8_t* bytes, int32_t length) {
  if (task->sshDone) return;
  int32_t from = 0;
  if (!task->sshInVersion) {
    for (int32_t i = 0; i + 4 <= length; ++i) {
      if ((i == 0 || bytes[i - 1] == '\n') && std::memcmp(bytes + i, "SSH-", 4) == 0) {
        task->sshInVersion = true;
        from = i;
        break;
      }
    }
  }
  if (task->sshInVersion) {
    const void* lf = std::memchr(bytes + from, '\n', static_cast<size_t>(length - from));
    if (lf != nullptr) {
      task->sshDone = true;
      length = static_cast<int32_t>(static_cast<const uint8_t*>(lf) - bytes);
    }
  }
  AddTrimmed(task, bytes, 0, length);
}

// Writes the negotiation answer; a full socket is waited for only briefly, so a
// device that never reads cannot hold the loop.
void SendAll(TTelnet* telnet, const uint8_t* bytes, int32_t length) {
  const uint32_t start = kexGetTickCountPeer();
  int32_t sent = 0;
  while (sent < length && telnet->sock >= 0) {
    const ssize_t n = send(telnet->sock, bytes + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (static_cast<int32_t>(kexGetTickCountPeer() - start) > DIS_TELNET_MGR_SEND_WAIT_MS) break;
      pollfd pfd{telnet->sock, POLLOUT, 0};
      poll(&pfd, 1, 10);
      continue;
    }
    break;
  }
  if (sent < length)
    KEX_LOG(KEX_LOG_WARN, "DisTelnetMgrTask_TelnetEventCallback", "send stopped; sent=[%d] length=[%d]", sent, length);
}

}  // namespace

void DisTelnetMgrTask_TelnetEventCallback(int32_t event, TTelnet* telnet, const uint8_t* bytes, int32_t length,
                                          void* data) {
  auto* task = static_cast<TDisTelnetMgrTask*>(data);
  KEX_LOG(KEX_LOG_INFO, "DisTelnetMgrTask_TelnetEventCallback", "in_event=[%s]", TelnetEvent_Name(event));
  if (task == nullptr || bytes == nullptr || length <= 0) return;
  if (event == TELNET_EVENT_NEED_SEND) {
    SendAll(telnet, bytes, length);
    return;
  }
  if (event != TELNET_EVENT_RECV_DATA) return;
  if (task->port == 22) {
    AddSshPiece(task, bytes, length);
    return;
  }
  int32_t begin = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (bytes[i] != '\n') continue;
    AddTrimmed(task, bytes, begin, i);
    begin = i + 1;
  }
  AddTrimmed(task, bytes, begin, length);
}

void DisTelnetMgrTask_ConnectEventCallback(int32_t kind, ListNode* /*handle*/, TTelnet* telnet, void* data) {
  auto* task = static_cast<TDisTelnetMgrTask*>(data);
  if (task == nullptr) return;
  // A connection that was up and then closed by the device (or cut when the
  // window ended) is a normal end with what arrived; one that never came up failed.
  const bool success = kind == TELNET_DONE_WINDOW_ENDED ||
                       (kind == TELNET_DONE_FAILURE && telnet != nullptr && telnet->stat == TELNET_STAT_CONNECTED);
  KEX_LOG(KEX_LOG_INFO, "DisTelnetMgrTask_ConnectEventCallback", "connection ended; kind=[%d] stat=[%s]", kind,
          telnet != nullptr ? TelnetStat_Name(telnet->stat) : "-");
  TaskEnd(task, success);
}

const char* DisTelnetMgrEvent_Name(int32_t event) {
  return Kex_EnumName(kEventNames, 3, event, "DIS_TELNET_MGR_EVENTS_<Unknown>");
}

TDisTelnetMgr* DisTelnetMgr_New(TDisBase* base) {
  if (base == nullptr || base->telnet == nullptr || base->timer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisTelnetMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisTelnetMgr*>(std::calloc(1, sizeof(TDisTelnetMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisTelnetMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  TList_Initialize(&self->tasks);
  return self;
}

void TDisTelnetMgr_Delete(TDisTelnetMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTelnetMgr_Delete", "invalid argument.");
    return;
  }
  TDisTelnetMgr_CancelAllRequest(self);
  TList_Finalize(&self->tasks);
  std::free(self);
}

KEX_RESULT TDisTelnetMgr_SetEventCallback(TDisTelnetMgr* self, TDisTelnetMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisTelnetMgr_SetLocalAddr(TDisTelnetMgr* self, const TNetAddr* addr) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTelnetMgr_SetLocalAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (addr == nullptr) {
    self->localAddr = TNetAddr{};
    return KEX_E_OK;
  }
  if (!IsIpAddr(addr)) {
    KEX_LOG(KEX_LOG_WARN, "TDisTelnetMgr_SetLocalAddr", "invalid address.");
    return KEX_E_INVAL;
  }
  self->localAddr = *addr;
  return KEX_E_OK;
}

// TDisTelnetMgrTask_Initialize and TDisTelnetMgrTask_StartTask: the record, the
// client (bound when a local address is set) and its connection.
static TDisTelnetMgrTask* StartTask(TDisTelnetMgr* self, const TNetAddr* ip, uint16_t port) {
  if (port != 22 && port != 23) return nullptr;
  auto* task = static_cast<TDisTelnetMgrTask*>(std::calloc(1, sizeof(TDisTelnetMgrTask)));
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TDisTelnetMgrTask_Initialize", "memory shortage.");
    return nullptr;
  }
  task->base = self->base;
  task->ip = *ip;
  task->port = port;
  task->mgr = self;
  task->data = port == 22 ? static_cast<TDisBannerData*>(DisSshData_New(ip))
                          : static_cast<TDisBannerData*>(DisTelnetData_New(ip));
  if (task->data == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisTelnetMgrTask_StartTask", port == 22 ? "DisSshData_New" : "DisTelnetData_New");
    TaskDelete(task);
    return nullptr;
  }
  task->telnet = Telnet_New(ip, port, DisTelnetMgrTask_TelnetEventCallback, task);
  if (task->telnet == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisTelnetMgrTask_StartTask", "Telnet_New");
    TaskDelete(task);
    return nullptr;
  }
  if (IsIpAddr(&self->localAddr)) TTelnet_SetLocalAddrPort(task->telnet, &self->localAddr);
  task->handle = TDisTelnet_StartConnect(self->base->telnet, task->telnet, DisTelnetMgrTask_ConnectEventCallback, task);
  if (task->handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisTelnetMgrTask_StartTask", "TDisTelnet_StartConnect");
    TaskDelete(task);
    return nullptr;
  }
  return task;
}

KEX_RESULT TDisTelnetMgr_StartRequest(TDisTelnetMgr* self, const TNetAddr* ip, uint16_t port) {
  if (self == nullptr || !IsIpAddr(ip)) {
    KEX_LOG(KEX_LOG_WARN, "TDisTelnetMgr_StartRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisTelnetMgrTask* task = StartTask(self, ip, port);
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisTelnetMgr_StartRequest", "TDisTelnetMgrTask_Initialize");
    return KEX_E_GENERIC;
  }
  task->node = TList_InsertAfter(&self->tasks, task);
  if (task->node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisTelnetMgr_StartRequest", "TList_InsertAfter");
    TaskDelete(task);
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisTelnetMgr_StartRequest", "TELNET tasks remain=[%d]", self->tasks.count);
  return KEX_E_OK;
}

KEX_RESULT TDisTelnetMgr_RevokeRequest(TDisTelnetMgr* self, const TNetAddr* ip) {
  return DisMgrTasks_Revoke(self, self != nullptr ? &self->tasks : nullptr, kTasks, ip);
}

KEX_RESULT TDisTelnetMgr_CancelAllRequest(TDisTelnetMgr* self) {
  return DisMgrTasks_CancelAll(self, self != nullptr ? &self->tasks : nullptr, kTasks);
}

KEX_RESULT TDisTelnetMgr_ClearAllCache(TDisTelnetMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTelnetMgr_ClearAllCache", "invalid argument.");
    return KEX_E_INVAL;
  }
  return KEX_E_OK;
}
