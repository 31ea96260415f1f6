// The broadcast engine wrapper held by the engine holder.
#include "dis/proto/net_broadcast_engine.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

void TDisNetBroadcast_ResumeCallback(void* data) {
  auto* engine = static_cast<TDisNetBroadcast*>(data);
  if (engine == nullptr || engine->resume == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetBroadcast_ResumeCallback", "resume callback is not set.");
    return;
  }
  engine->resume(engine->resumeData);
}

bool TDisNetBroadcast_Initialize(TDisNetBroadcast* engine) {
  engine->broadcast = NetBroadcast_New();
  if (engine->broadcast == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisNetBroadcast_Initialize", "NetBroadcast_New");
    return false;
  }
  TNetBroadcast_SetResumeCallback(engine->broadcast, TDisNetBroadcast_ResumeCallback, engine);
  return true;
}

TDisNetBroadcast* DisNetBroadcast_New() {
  auto* engine = static_cast<TDisNetBroadcast*>(std::calloc(1, sizeof(TDisNetBroadcast)));
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisNetBroadcast_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisNetBroadcast_Initialize(engine)) {
    KEX_LOG(KEX_LOG_ERROR, "DisNetBroadcast_New", "TDisNetBroadcast_Initialize");
    std::free(engine);
    return nullptr;
  }
  return engine;
}

void TDisNetBroadcast_Delete(TDisNetBroadcast* engine) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetBroadcast_Delete", "Invalid argument.");
    return;
  }
  if (engine->broadcast != nullptr) TNetBroadcast_Delete(engine->broadcast);
  std::free(engine);
}

KEX_RESULT TDisNetBroadcast_SetResumeCallback(TDisNetBroadcast* engine,
                                              TDisResumeCallback callback, void* data) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetBroadcast_SetResumeCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  engine->resume = callback;
  engine->resumeData = data;
  return KEX_E_OK;
}

ListNode* TDisNetBroadcast_StartBroadcast(TDisNetBroadcast* engine, const TNetAddr* local,
                                          int32_t port, uint32_t durationMs,
                                          TNetBroadcastCallback callback, void* callbackData) {
  if (port < 1 || port > 65535) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetBroadcast_StartBroadcast", "Invalid port");
    return nullptr;
  }
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetBroadcast_StartBroadcast", "Invalid argument.");
    return nullptr;
  }
  return TNetBroadcast_StartBroadcast(engine->broadcast, local, port, durationMs, callback,
                                      callbackData);
}

KEX_RESULT TDisNetBroadcast_StopBroadcast(TDisNetBroadcast* engine, ListNode* handle) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetBroadcast_StopBroadcast", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TNetBroadcast_CancelBroadcast(engine->broadcast, handle);
}

KEX_RESULT TDisNetBroadcast_Progress(TDisNetBroadcast* engine) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisNetBroadcast_Progress", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TNetBroadcast_Progress(engine->broadcast);
}
