// DisMgrTasks: the request managers' shared revoke and cancel.
#include "dis/mgr/mgr_tasks.h"

#include "dis/base/kex_log.h"

KEX_RESULT DisMgrTasks_Revoke(void* mgr, TList* tasks, const TDisMgrTaskRule& rule, const TNetAddr* ip) {
  if (mgr == nullptr || tasks == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, rule.revoker, "invalid argument.");
    return KEX_E_INVAL;
  }
  for (ListNode* node = TList_First(tasks); node != nullptr; node = TList_Next(tasks, node)) {
    if (TNetAddr_IsEqualIP(rule.ipOf(node->item), ip) != 1) continue;
    const bool more = rule.remove(mgr, node->item);
    if (rule.revokedFormat != nullptr) KEX_LOG(KEX_LOG_INFO, rule.revoker, rule.revokedFormat, tasks->count);
    if (more && rule.afterRevoke != nullptr) rule.afterRevoke(mgr);
    return KEX_E_OK;
  }
  KEX_LOG(KEX_LOG_INFO, rule.revoker, "not found.");
  return KEX_E_NOTFOUND;
}

KEX_RESULT DisMgrTasks_CancelAll(void* mgr, TList* tasks, const TDisMgrTaskRule& rule) {
  if (mgr == nullptr || tasks == nullptr) {
    KEX_LOG(KEX_LOG_WARN, rule.canceller, "invalid argument.");
    return KEX_E_INVAL;
  }
  while (ListNode* node = TList_First(tasks)) rule.remove(mgr, node->item);
  return KEX_E_OK;
}
