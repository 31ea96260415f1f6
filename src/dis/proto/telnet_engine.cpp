// The Telnet engine: open, bind, connect (5 s limit), then one read per call
// for the 15-second collection window. The completion leaves removal to the caller.
#include "dis/proto/telnet_engine.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"

namespace {

struct TDisTelnetTask {
  TTelnet* telnet;
  TDisTelnetCallback callback;
  void* data;
  int64_t firstRecv;  // -1 until the first receive step
  int32_t window;
};

bool Pending(KEX_RESULT rc) { return rc == KEX_E_OK || rc == KEX_E_WOULDBLOCK || rc == KEX_E_IOSLEEP; }

// Calls back; the callback may remove the task, so nothing of it is touched afterwards.
TDisTaskStep Complete(const TDisTelnetTask* task, ListNode* handle, int32_t kind) {
  if (task->callback != nullptr) task->callback(kind, handle, task->telnet, task->data);
  return DIS_TASK_KEEP;
}

TDisTaskStep TelnetStep(void* /*engine*/, ListNode* handle) {
  auto* task = TDisTaskQueue_Task<TDisTelnetTask>(handle);
  TTelnet* telnet = task->telnet;
  switch (telnet->stat) {
    case TELNET_STAT_CLOSED: {
      KEX_RESULT rc = TTelnet_Open(telnet);
      if (rc != KEX_E_OK) {
        KEX_LOG(KEX_LOG_ERROR, "TDisTelnet_Progress", "TTelnet_Open:%s", Kex_ErrorCodeName(rc));
        return Complete(task, handle, TELNET_DONE_FAILURE);
      }
      return DIS_TASK_KEEP;
    }
    case TELNET_STAT_OPENED:
    case TELNET_STAT_BINDING: {
      KEX_RESULT rc = TTelnet_Bind(telnet);
      if (!Pending(rc)) {
        KEX_LOG(KEX_LOG_ERROR, "TDisTelnet_Progress", "TTelnet_Bind%s", Kex_ErrorCodeName(rc));
        return Complete(task, handle, TELNET_DONE_FAILURE);
      }
      return DIS_TASK_KEEP;
    }
    case TELNET_STAT_BINDED:
    case TELNET_STAT_CONNECTING: {
      KEX_RESULT rc = TTelnet_Connect(telnet);
      if (!Pending(rc)) {
        KEX_LOG(KEX_LOG_WARN, "TDisTelnet_Progress", "TTelnet_Connect:%s(%d)", Kex_ErrorCodeName(rc), rc);
        return Complete(task, handle, rc == KEX_E_TIMEDOUT ? TELNET_DONE_CONNECT_TIMEOUT : TELNET_DONE_FAILURE);
      }
      return DIS_TASK_KEEP;
    }
    case TELNET_STAT_CONNECTED: {
      const uint32_t now = kexGetTickCountPeer();
      if (task->firstRecv < 0) task->firstRecv = now;
      const bool windowEnded = static_cast<int32_t>(now - static_cast<uint32_t>(task->firstRecv)) > task->window;
      // The bytes are read into the stack: the event callbacks that run inside
      // the read must not find them in a record that a callback may free.
      uint8_t buf[TELNET_READ_SIZE] = {};
      const TDisTelnetTask copy = *task;
      const int32_t n = TTelnet_Recv(telnet, buf);
      if (n == -1) return Complete(&copy, handle, TELNET_DONE_FAILURE);
      if (windowEnded) return Complete(&copy, handle, TELNET_DONE_WINDOW_ENDED);
      return DIS_TASK_KEEP;
    }
    default:
      return DIS_TASK_STOP;
  }
}

void TelnetRelease(void* /*engine*/, void* record) {
  auto* task = static_cast<TDisTelnetTask*>(record);
  if (task->telnet != nullptr && task->telnet->stat != TELNET_STAT_OPENED && task->telnet->stat != TELNET_STAT_CLOSED) {
    TTelnet_Close(task->telnet);
    TTelnet_SetState(task->telnet, TELNET_STAT_CLOSED);
  }
}

const TDisTaskOps kTelnetOps = {TelnetStep, nullptr, TelnetRelease};

}  // namespace

bool TDisTelnet_Initialize(TDisTelnet* engine) {
  if (engine == nullptr) return false;
  return TDisTaskQueue_Initialize(&engine->queue, sizeof(TDisTelnetTask), 5, &kTelnetOps, engine);
}

void TDisTelnet_Finalize(TDisTelnet* engine) {
  if (engine != nullptr) TDisTaskQueue_Finalize(&engine->queue);
}

TDisTelnet* DisTelnet_New() {
  auto* engine = static_cast<TDisTelnet*>(calloc(1, sizeof(TDisTelnet)));
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisTelnet_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisTelnet_Initialize(engine)) {
    free(engine);
    return nullptr;
  }
  return engine;
}

void TDisTelnet_Delete(TDisTelnet* engine) {
  if (engine == nullptr) return;
  TDisTelnet_Finalize(engine);
  free(engine);
}

KEX_RESULT TDisTelnet_SetResumeCallback(TDisTelnet* engine, TDisResumeCallback callback, void* data) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_SetResumeCallback(&engine->queue, callback, data);
}

ListNode* TDisTelnet_StartConnect(TDisTelnet* engine, TTelnet* telnet, TDisTelnetCallback callback, void* data) {
  if (engine == nullptr || telnet == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTelnet_StartConnect", "invalid argument.");
    return nullptr;
  }
  TDisTelnetTask task{telnet, callback, data, -1, TELNET_COLLECT_WINDOW_MS};
  ListNode* handle = TDisTaskQueue_Start(&engine->queue, &task, "TDisTelnet_StartConnect", __LINE__, KEX_LOG_WARN,
                                         "resume callback function is not set.");
  if (handle != nullptr)
    KEX_LOG(KEX_LOG_INFO, "TDisTelnet_StartConnect", "Telnet tasks remain=[%d]", TDisTaskQueue_Count(&engine->queue));
  return handle;
}

KEX_RESULT TDisTelnet_CancelConnect(TDisTelnet* engine, ListNode* task) {
  if (engine == nullptr || task == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_Cancel(&engine->queue, task, "TDisTelnet_CancelConnect", __LINE__, "Telnet tasks remain=[%d]");
}

KEX_RESULT TDisTelnet_Progress(TDisTelnet* engine) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TDisTaskQueue_Progress(&engine->queue);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TDisTelnetTask>, "TDisTelnetTask is copied with memcpy");
