// TDisArpAuditTask: the probe's request and the mapping of the engine's result.
#include "dis/mgr/arp_audit_task.h"

#include <cstring>

#include "dis/base/kex_log.h"

namespace {
const uint8_t kBroadcastMac[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
}  // namespace

const char* DisArpAuditResult_Name(int32_t result) {
  static const char* const kNames[] = {"DIS_ARP_AUDIT_RESULT_ALIVE", "DIS_ARP_AUDIT_RESULT_DEAD",
                                       "DIS_ARP_AUDIT_RESULT_INCONCLUSIVE"};
  return Kex_EnumName(kNames, 3, result, "DIS_ARP_AUDIT_RESULT_<Unknown>");
}

bool TDisArpAuditTask_Initialize(TDisArpAuditTask* task, TDisArp* arp, const uint8_t localMac[6],
                                 const TNetAddr* localIp, const uint8_t targetMac[6], const TNetAddr* targetIp,
                                 TDisArpAuditTaskCallback callback, void* context) {
  if (task == nullptr || arp == nullptr || localMac == nullptr || localIp == nullptr || targetMac == nullptr ||
      targetIp == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpAuditTask_Initialize", "invalid argument.");
    return false;
  }
  std::memset(task, 0, sizeof *task);
  task->arp = arp;
  std::memcpy(task->localMac, localMac, 6);
  task->localIp = *localIp;
  std::memcpy(task->targetMac, targetMac, 6);
  task->targetIp = *targetIp;
  task->callback = callback;
  task->context = context;
  return true;
}

KEX_RESULT TDisArpAuditTask_StartTask(TDisArpAuditTask* task, ListNode* handle, const TString* nicId) {
  if (task == nullptr || handle == nullptr || nicId == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArpAuditTask_StartTask", "invalid argument.");
    return KEX_E_INVAL;
  }
  TARPMessage msg{};
  msg.operation = ARP_OP_REQUEST;
  msg.srcIp = task->localIp;
  msg.dstIp = task->targetIp;
  std::memcpy(msg.srcMac, task->localMac, 6);
  std::memcpy(msg.dstMac, kBroadcastMac, 6);
  task->handle = handle;
  task->msgHandle = TDisArp_SendMessage(task->arp, &msg, nicId, DisArpAuditTask_ArpCallback, handle);
  if (task->msgHandle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArpAuditTask_StartTask", "TDisArp_SendMessage");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

void TDisArpAuditTask_CancelTask(TDisArpAuditTask* task) {
  if (task == nullptr || task->msgHandle == nullptr) return;
  TDisArp_CancelMessage(task->arp, task->msgHandle);
  task->msgHandle = nullptr;
}

void DisArpAuditTask_ArpCallback(int32_t kind, const TARPMessage*, const TARPMessage* reply, ListNode* handle,
                                 void* userData) {
  auto* task = TGenericList_Item<TDisArpAuditTask>(static_cast<ListNode*>(userData));
  if (task == nullptr || task->msgHandle != handle) return;
  int32_t result;
  if (kind == DIS_ARP_RESULT_REPLY && reply != nullptr) {
    if (std::memcmp(reply->srcMac, task->targetMac, 6) == 0) {
      result = DIS_ARP_AUDIT_RESULT_ALIVE;
    } else {
      KEX_LOG(KEX_LOG_INFO, "DisArpAuditTask_ArpCallback", "MAC address mismatch");
      result = DIS_ARP_AUDIT_RESULT_DEAD;
    }
  } else if (kind == DIS_ARP_RESULT_TIMEDOUT) {
    result = DIS_ARP_AUDIT_RESULT_DEAD;
  } else {
    result = DIS_ARP_AUDIT_RESULT_INCONCLUSIVE;
  }
  // A replied task stays in the engine until its next progress call closes it;
  // the probe never touches the engine handle again.
  task->msgHandle = nullptr;
  task->callback(result, task, task->context);
}
