// The event slot every manager has, written once: the owner's callback and its
// context (the manager's `callback` and `context` fields), set by the manager's
// SetEventCallback and called by its events. A manager names its log lines in
// one TDisMgrEventNames record; its published functions are one-line wrappers.
#pragma once

#include <cstdint>

#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"

// What a manager's event slot writes to the log, and under which names.
struct TDisMgrEventNames {
  const char* setter;       // e.g. "TDisSmbMgr_SetEventCallback"
  const char* invalidText;  // the setter's WARN for a null manager, e.g. "invalid argument."
  const char* raiser;       // the name events are raised under, e.g. "TDisSmbMgr_SendEvent"
  const char* unsetText;    // WARN when an event finds no callback, e.g. "callback function is not set."
  // Null, or the event's name for an INFO "event=[%s]" line before each call.
  const char* (*eventName)(int32_t event);
};

// Stores callback and context (null clears the slot); KEX_E_INVAL with WARN
// `invalidText` for a null manager.
template <typename Mgr>
KEX_RESULT DisMgrEvents_Set(Mgr* self, const TDisMgrEventNames& names, decltype(Mgr::callback) callback,
                            void* context) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, names.setter, "%s", names.invalidText);
    return KEX_E_INVAL;
  }
  self->callback = callback;
  self->context = context;
  return KEX_E_OK;
}

// Calls the callback with (event, args..., context); without a callback the
// event is dropped with WARN `unsetText`.
template <typename Mgr, typename... Args>
void DisMgrEvents_Raise(Mgr* self, const TDisMgrEventNames& names, int32_t event, Args... args) {
  if (self->callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, names.raiser, "%s", names.unsetText);
    return;
  }
  if (names.eventName != nullptr) KEX_LOG(KEX_LOG_INFO, names.raiser, "event=[%s]", names.eventName(event));
  self->callback(event, args..., self->context);
}
