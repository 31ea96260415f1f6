// TTimer: placing entries in wrap-safe due order, cancel and reschedule with the
// refresh rules, and the progress loop that fires due entries.
#include "dis/base/timer.h"

#include <cstdlib>
#include <type_traits>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"

namespace {

TTimerEntry* EntryOf(const ListNode* node) { return static_cast<TTimerEntry*>(node->item); }

void Refresh(TTimer* timer) {
  if (timer->refresh != nullptr) timer->refresh(timer->refreshData);
}

// Links an unchained entry node by its due time. True when the head changed.
bool Place(TTimer* timer, ListNode* node) {
  TList* list = &timer->entries;
  uint32_t due = EntryOf(node)->due;
  if (list->count == 0) {
    TList_ChainAfter(list, nullptr, node);
    timer->earliest = timer->latest = due;
    return true;
  }
  if (kexTickBefore(due, timer->earliest)) {
    TList_ChainBefore(list, nullptr, node);
    timer->earliest = due;
    return true;
  }
  if (kexTickBefore(due, timer->latest)) {
    // After every entry due at or before `due`: walk back from the tail to the
    // last such entry (the head qualifies, since due >= earliest).
    ListNode* at = list->tail;
    while (at != nullptr && kexTickBefore(due, EntryOf(at)->due)) at = at->prev;
    TList_ChainAfter(list, at, node);
    return false;
  }
  TList_ChainAfter(list, nullptr, node);
  timer->latest = due;
  return false;
}

void SyncBounds(TTimer* timer) {
  const TList* list = &timer->entries;
  timer->earliest = list->head != nullptr ? EntryOf(list->head)->due : 0;
  timer->latest = list->tail != nullptr ? EntryOf(list->tail)->due : 0;
}

}  // namespace

bool TTimer_Initialize(TTimer* timer) {
  if (timer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_Initialize", "invalid argument.");
    return false;
  }
  timer->refresh = nullptr;
  timer->refreshData = nullptr;
  timer->earliest = timer->latest = 0;
  timer->firing = nullptr;
  if (!TGenericList_Initialize(&timer->entries, sizeof(TTimerEntry))) {
    KEX_LOG(KEX_LOG_ERROR, "TTimer_Initialize", "TTimerTaskList_Initialize");
    return false;
  }
  return true;
}

void TTimer_Finalize(TTimer* timer) {
  if (timer == nullptr) return;
  TGenericList_Finalize(&timer->entries);
  timer->earliest = timer->latest = 0;
}

TTimer* Timer_New() {
  TTimer* timer = static_cast<TTimer*>(calloc(1, sizeof(TTimer)));
  if (timer == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "Timer_New", "Timer_New0");
    return nullptr;
  }
  if (!TTimer_Initialize(timer)) {
    KEX_LOG(KEX_LOG_ERROR, "Timer_New", "TTimer_Initialize");
    free(timer);
    return nullptr;
  }
  return timer;
}

void TTimer_Delete(TTimer* timer) {
  if (timer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_Delete", "invalid argument.");
    return;
  }
  TTimer_Finalize(timer);
  free(timer);
}

KEX_RESULT TTimer_SetRefreshCallback(TTimer* timer, TTimerRefreshCallback callback, void* data) {
  if (timer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_SetRefreshCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  timer->refresh = callback;
  timer->refreshData = data;
  return KEX_E_OK;
}

TTimerHandle TTimer_StartTimer(TTimer* timer, int32_t period, TTimerCallback callback, void* data) {
  if (timer == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_StartTimer", "invalid argument.");
    return nullptr;
  }
  if (period < 0) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_StartTimer", "invalid period.");
    return nullptr;
  }
  TTimerEntry* entry = static_cast<TTimerEntry*>(malloc(sizeof(TTimerEntry)));
  ListNode* node = entry != nullptr ? ListNode_New(entry) : nullptr;
  if (node == nullptr) {
    free(entry);
    KEX_LOG(KEX_LOG_FATAL, "TTimer_StartTimer", "memory shortage.");
    return nullptr;
  }
  *entry = TTimerEntry{callback, data, kexGetTickCountPeer() + static_cast<uint32_t>(period), period};
  if (Place(timer, node)) Refresh(timer);
  return node;
}

KEX_RESULT TTimer_CancelTimer(TTimer* timer, TTimerHandle handle) {
  if (timer == nullptr || handle == nullptr || !handle->chained) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_CancelTimer", "invalid argument.");
    return KEX_E_INVAL;
  }
  // An entry cancelled from its own callback is removed by the progress loop.
  if (handle == timer->firing) return KEX_E_OK;
  uint32_t due = EntryOf(handle)->due;
  TGenericList_Remove(&timer->entries, handle);
  if (timer->entries.count == 0) {
    timer->earliest = timer->latest = 0;
    Refresh(timer);
    return KEX_E_OK;
  }
  if (due != timer->earliest) {
    if (due == timer->latest) timer->latest = EntryOf(timer->entries.tail)->due;
    return KEX_E_OK;
  }
  uint32_t head = EntryOf(timer->entries.head)->due;
  if (head == timer->earliest) return KEX_E_OK;
  timer->earliest = head;
  Refresh(timer);
  return KEX_E_OK;
}

KEX_RESULT TTimer_ScheduleTimer(TTimer* timer, TTimerHandle handle, int32_t period) {
  if (timer == nullptr || handle == nullptr || period < 0) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_ScheduleTimer", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (timer->entries.count == 0) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_ScheduleTimer", "There is no active timer.");
    return -1;
  }
  if (!handle->chained || handle == timer->firing) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_ScheduleTimer", "invalid argument.");
    return KEX_E_INVAL;
  }
  uint32_t before = timer->earliest;
  TTimerEntry* entry = EntryOf(handle);
  entry->due = kexGetTickCountPeer() + static_cast<uint32_t>(period);
  entry->period = period;
  if (timer->entries.count == 1) {
    timer->earliest = timer->latest = entry->due;
  } else {
    bool wasHead = handle == timer->entries.head;
    bool wasTail = handle == timer->entries.tail;
    TList_Unchain(&timer->entries, handle);
    if (wasHead) timer->earliest = EntryOf(timer->entries.head)->due;
    if (wasTail) timer->latest = EntryOf(timer->entries.tail)->due;
    Place(timer, handle);
  }
  if (timer->earliest != before) Refresh(timer);
  return KEX_E_OK;
}

int32_t TTimer_Progress(TTimer* timer) {
  if (timer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_Progress", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (timer->firing != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TTimer_Progress", "called from a timer callback.");
    return KEX_E_ILLSTAT;
  }
  if (timer->entries.count == 0) return KEX_E_IOSLEEP;
  uint32_t now = kexGetTickCountPeer();
  while (!kexTickBefore(now, timer->earliest)) {
    ListNode* node = timer->entries.head;
    TTimerEntry entry = *EntryOf(node);
    timer->firing = node;
    entry.callback(node, entry.data);
    timer->firing = nullptr;
    // The callback may have started or cancelled other entries; its own entry is
    // still linked, so remove exactly that node.
    TGenericList_Remove(&timer->entries, node);
    if (timer->entries.count == 0) {
      timer->earliest = timer->latest = 0;
      return KEX_E_GENERIC;
    }
    SyncBounds(timer);
  }
  return static_cast<int32_t>(timer->earliest - now);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TTimerEntry>, "TTimerEntry is copied with memcpy");
