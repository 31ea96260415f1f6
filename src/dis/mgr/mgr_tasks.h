// The request managers' task lists, revoked and cancelled in one way: a TList of
// owned task pointers, each for one IP. A manager names its log lines and says
// how to read a task's IP and remove a task in one TDisMgrTaskRule; its
// RevokeRequest and CancelAllRequest are one-line wrappers.
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"

struct TDisMgrTaskRule {
  const char* revoker;      // e.g. "TDisHttpMgr_RevokeRequest"
  const char* canceller;    // e.g. "TDisHttpMgr_CancelAllRequest"
  // Null, or INFO after a revoke with the tasks that remain, e.g. "HTTP manager task revoked; remain=[%d]".
  const char* revokedFormat;
  const TNetAddr* (*ipOf)(const void* task);
  // Unlinks the task from the manager's list and deletes it, raising no event.
  // True when the manager has more to do once a revoke is logged (`afterRevoke`).
  bool (*remove)(void* mgr, void* task);
  void (*afterRevoke)(void* mgr);  // null: nothing
};

// Removes the first task of `ip`; KEX_E_NOTFOUND with INFO "not found." when
// none. A null manager, list or IP: WARN "invalid argument.", KEX_E_INVAL.
KEX_RESULT DisMgrTasks_Revoke(void* mgr, TList* tasks, const TDisMgrTaskRule& rule, const TNetAddr* ip);
// Removes every task, first to last; no events. KEX_E_INVAL (WARN) for a null manager or list.
KEX_RESULT DisMgrTasks_CancelAll(void* mgr, TList* tasks, const TDisMgrTaskRule& rule);
