// The progress/resume contract shared by the protocol engines (ARP, ICMP, NBNS,
// SSDP, SNMP, port scan, Telnet, HTTP, FTP, markup parser, broadcast ...).
//
// An engine embeds one TDisTaskQueue: a value list of its task records, the host's
// resume callback, and the number of tasks advanced per progress call.
//
//   struct TDisArp { ...; TDisTaskQueue queue; };
//   static const TDisTaskOps kArpOps = {DisArp_Step, DisArp_Finish, DisArp_Release};
//   TDisTaskQueue_Initialize(&arp->queue, sizeof(TDisArpTask), 5, &kArpOps, arp);
//
//   start:    ListNode* h = TDisTaskQueue_Start(&arp->queue, &task, "TDisArp_SendMessage",
//                             __LINE__, KEX_LOG_WARN, "resume callback function is not set.");
//             (appends; calls resume when the list now holds exactly one task,
//              otherwise nothing; logs the given line when no resume callback is set)
//   progress: return TDisTaskQueue_Progress(&arp->queue);
//             (KEX_E_WOULDBLOCK while tasks remain, KEX_E_OK when empty,
//              KEX_E_GENERIC when a step answered DIS_TASK_STOP)
//   cancel:   TDisTaskQueue_Cancel(&arp->queue, h, "TDisArp_CancelMessage", __LINE__,
//                                  "ARP task remains=[%d]");
//
// The step function advances one task by one non-blocking step and answers
// DIS_TASK_KEEP (leave it queued), DIS_TASK_DONE (finished: the queue copies the
// record out, unlinks and frees the node, then calls `finish` with the copy and the
// old handle; finish calls the caller's completion callback and releases what the
// record owns) or DIS_TASK_STOP (end this progress call with KEX_E_GENERIC). The
// outcome the completion needs (kind, reply ...) is stored in the record before
// answering DIS_TASK_DONE.
//
// Callbacks may start and cancel tasks of any engine during a step or a finish:
// every removal goes through this queue (Cancel, Remove, Clear), which keeps the
// walk position valid. An engine whose callbacks remove the task themselves (Telnet)
// call TDisTaskQueue_Remove from there and answer DIS_TASK_KEEP; the walk notices.
// A callback must not call the same queue's progress (such a call does nothing and
// returns KEX_E_WOULDBLOCK) and must not delete the engine.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"

// The host's resume callback: the engine has work again, drive it.
typedef void (*TDisResumeCallback)(void* data);

enum TDisTaskStep : int32_t {
  DIS_TASK_KEEP = 0,  // the task stays queued
  DIS_TASK_DONE = 1,  // the task finished: remove it, then finish it
  DIS_TASK_STOP = 2,  // stop this progress call (KEX_E_GENERIC)
};
const char* DisTaskStep_Name(int32_t step);  // "DIS_TASK_KEEP" ... / "DIS_TASK_<Unknown>"

struct TDisTaskOps {
  // One non-blocking step of the task record stored in `handle`.
  TDisTaskStep (*step)(void* engine, ListNode* handle);
  // A finished task, already removed: `task` is a copy of its record, `handle` its
  // former node (an identifier only, never dereferenced). May be null.
  void (*finish)(void* engine, void* task, ListNode* handle);
  // Frees what a task record owns, without completion (cancel, clear). May be null.
  void (*release)(void* engine, void* task);
};

struct TDisTaskQueue {
  TGenericList tasks;  // task records, by value
  TDisResumeCallback resume;
  void* resumeData;
  int32_t limit;  // tasks advanced per progress call
  const TDisTaskOps* ops;
  void* engine;  // given to every op
  // Walk state of a running progress call (kept valid by every removal).
  ListNode* walkCurrent;
  ListNode* walkNext;
  bool walking;
};

// Empty queue of `taskSize`-byte records. False (logged) for bad arguments.
bool TDisTaskQueue_Initialize(TDisTaskQueue* queue, int32_t taskSize, int32_t limit,
                              const TDisTaskOps* ops, void* engine);
// Releases every remaining task (ops->release, no completion) and frees the list.
void TDisTaskQueue_Finalize(TDisTaskQueue* queue);
KEX_RESULT TDisTaskQueue_SetResumeCallback(TDisTaskQueue* queue, TDisResumeCallback callback,
                                           void* data);

// Appends a copy of `task` and, when the list now holds exactly one task, calls the
// resume callback; with no resume callback set, logs `noResumeMessage` at `level`
// under `function` and `line` (nothing when the message is null). Returns the task
// handle, or null (ERROR "TGenericList_Append" under `function`).
ListNode* TDisTaskQueue_Start(TDisTaskQueue* queue, const void* task, const char* function,
                              int line, uint32_t level, const char* noResumeMessage);
// The two halves of Start, for engines with their own resume rule (HTTP, FTP).
ListNode* TDisTaskQueue_Append(TDisTaskQueue* queue, const void* task);
void TDisTaskQueue_NotifyResume(TDisTaskQueue* queue, const char* function, int line,
                                uint32_t level, const char* noResumeMessage);

// Advances at most `limit` tasks from the head by one step each.
KEX_RESULT TDisTaskQueue_Progress(TDisTaskQueue* queue);

// Releases and removes the task without completion. When `remainFormat` is given
// (e.g. "ARP task remains=[%d]") logs it at INFO with the remaining count.
KEX_RESULT TDisTaskQueue_Cancel(TDisTaskQueue* queue, ListNode* handle, const char* function,
                                int line, const char* remainFormat);
// Unlinks and frees the task node only (no release, no completion).
KEX_RESULT TDisTaskQueue_Remove(TDisTaskQueue* queue, ListNode* handle);
// Cancels every task.
void TDisTaskQueue_Clear(TDisTaskQueue* queue);
// True inside a step when the task being stepped was removed by a callback the
// step just called (the record is gone: touch it no more, answer DIS_TASK_KEEP).
bool TDisTaskQueue_CurrentRemoved(const TDisTaskQueue* queue);

inline int32_t TDisTaskQueue_Count(const TDisTaskQueue* queue) {
  return queue != nullptr ? queue->tasks.count : 0;
}
// The task record of a handle.
template <typename T>
inline T* TDisTaskQueue_Task(ListNode* handle) {
  return handle != nullptr ? static_cast<T*>(handle->item) : nullptr;
}
