// TDisTimer: the timer engine wrapping one TTimer for the host.
#include "dis/base/dis_timer.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

bool TDisTimer_Initialize(TDisTimer* engine) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTimer_Initialize", "invalid argument.");
    return false;
  }
  engine->resume = nullptr;
  engine->resumeData = nullptr;
  engine->timer = Timer_New();
  if (engine->timer == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisTimer_Initialize", "Timer_New");
    return false;
  }
  return true;
}

void TDisTimer_Finalize(TDisTimer* engine) {
  if (engine == nullptr || engine->timer == nullptr) return;
  TTimer_Delete(engine->timer);
  engine->timer = nullptr;
}

TDisTimer* DisTimer_New() {
  TDisTimer* engine = static_cast<TDisTimer*>(calloc(1, sizeof(TDisTimer)));
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisTimer_New", "DisTimer_New0");
    return nullptr;
  }
  if (!TDisTimer_Initialize(engine)) {
    KEX_LOG(KEX_LOG_ERROR, "DisTimer_New", "TDisTimer_Initialize");
    free(engine);
    return nullptr;
  }
  return engine;
}

void TDisTimer_Delete(TDisTimer* engine) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTimer_Delete", "invalid argument.");
    return;
  }
  TDisTimer_Finalize(engine);
  free(engine);
}

KEX_RESULT TDisTimer_SetResumeCallback(TDisTimer* engine, TDisResumeCallback callback, void* data) {
  if (engine == nullptr || engine->timer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTimer_SetResumeCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  engine->resume = callback;
  engine->resumeData = data;
  return TTimer_SetRefreshCallback(engine->timer, DisTimer_RefreshCallback, engine);
}

void DisTimer_RefreshCallback(void* data) {
  TDisTimer* engine = static_cast<TDisTimer*>(data);
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisTimer_RefreshCallback", "invalid argument.");
    return;
  }
  if (engine->resume == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "DisTimer_RefreshCallback", "resume callback is not set.");
    return;
  }
  engine->resume(engine->resumeData);
}

TTimerHandle TDisTimer_StartTimer(TDisTimer* engine, int32_t period, TTimerCallback callback,
                                  void* data) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTimer_StartTimer", "invalid argument.");
    return nullptr;
  }
  return TTimer_StartTimer(engine->timer, period, callback, data);
}

KEX_RESULT TDisTimer_CancelTimer(TDisTimer* engine, TTimerHandle handle) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTimer_CancelTimer", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TTimer_CancelTimer(engine->timer, handle);
}

KEX_RESULT TDisTimer_ScheduleTimer(TDisTimer* engine, TTimerHandle handle, int32_t period) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTimer_ScheduleTimer", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TTimer_ScheduleTimer(engine->timer, handle, period);
}

int32_t TDisTimer_Progress(TDisTimer* engine) {
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTimer_Progress", "invalid argument.");
    return KEX_E_INVAL;
  }
  return TTimer_Progress(engine->timer);
}
