// TTimer: the millisecond timer list. Entries are kept in ascending, wrap-safe
// order of due time (equal due times in start order); TTimer_Progress fires the
// due ones. The refresh callback tells the host that the earliest due time may
// have moved, so it can re-arm its own timer.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"

// A handle is the entry's list node; valid until the entry fires or is cancelled.
typedef ListNode* TTimerHandle;
// Called once when the entry is due. It must not cancel or reschedule its own
// entry; it may start new timers and cancel others.
typedef void (*TTimerCallback)(TTimerHandle handle, void* data);
typedef void (*TTimerRefreshCallback)(void* data);

struct TTimerEntry {
  TTimerCallback callback;
  void* data;
  uint32_t due;    // clock value at which the entry is due
  int32_t period;  // delay of the last start or reschedule, ms
};

struct TTimer {
  TGenericList entries;  // of TTimerEntry
  TTimerRefreshCallback refresh;
  void* refreshData;
  uint32_t earliest;  // due time of the head (0 when empty)
  uint32_t latest;    // due time of the tail (0 when empty)
  ListNode* firing;   // entry whose callback runs now (removed by progress)
};

bool TTimer_Initialize(TTimer* timer);
// Frees every entry without calling it.
void TTimer_Finalize(TTimer* timer);
TTimer* Timer_New();
void TTimer_Delete(TTimer* timer);
KEX_RESULT TTimer_SetRefreshCallback(TTimer* timer, TTimerRefreshCallback callback, void* data);

// New entry due at now + period; null (WARN) for a null timer/callback or a
// negative period.
TTimerHandle TTimer_StartTimer(TTimer* timer, int32_t period, TTimerCallback callback, void* data);
// Removes the entry without calling it.
KEX_RESULT TTimer_CancelTimer(TTimer* timer, TTimerHandle handle);
// Moves the entry to now + period (the handle stays valid); -1 when the list is empty.
KEX_RESULT TTimer_ScheduleTimer(TTimer* timer, TTimerHandle handle, int32_t period);
// Fires every due entry. Returns ms until the next entry is due (>= 0),
// KEX_E_GENERIC when the last entry just fired, KEX_E_IOSLEEP when empty on entry.
int32_t TTimer_Progress(TTimer* timer);
