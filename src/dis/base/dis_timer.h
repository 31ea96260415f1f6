// TDisTimer: the timer engine, one TTimer and the host's resume callback. The
// host re-arms its timer after the delay TDisTimer_Progress returns; when the
// earliest due time moves, DisTimer_RefreshCallback asks the host to resume.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/base/kex_result.h"
#include "dis/base/timer.h"

struct TDisTimer {
  TTimer* timer;
  TDisResumeCallback resume;
  void* resumeData;
};

bool TDisTimer_Initialize(TDisTimer* engine);  // ERROR "Timer_New" on failure
void TDisTimer_Finalize(TDisTimer* engine);
TDisTimer* DisTimer_New();
void TDisTimer_Delete(TDisTimer* engine);

// Stores the host's resume callback and installs DisTimer_RefreshCallback as the
// timer list's refresh callback.
KEX_RESULT TDisTimer_SetResumeCallback(TDisTimer* engine, TDisResumeCallback callback, void* data);
// Refresh callback of the timer list (data is the TDisTimer): calls the resume
// callback, or logs INFO "resume callback is not set.".
void DisTimer_RefreshCallback(void* data);

TTimerHandle TDisTimer_StartTimer(TDisTimer* engine, int32_t period, TTimerCallback callback,
                                  void* data);
KEX_RESULT TDisTimer_CancelTimer(TDisTimer* engine, TTimerHandle handle);
KEX_RESULT TDisTimer_ScheduleTimer(TDisTimer* engine, TTimerHandle handle, int32_t period);
// TTimer_Progress of the engine's timer (KEX_E_INVAL for null).
int32_t TDisTimer_Progress(TDisTimer* engine);
