// TDisArping: request tasks, the ARP request each one sends through the engine,
// and the engine's completion turned into the requester's result.
#include "dis/mgr/arping.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/peer_adapter_map.h"

namespace {

const uint8_t kBroadcastMac[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

TDisArpingTask* TaskOf(ListNode* node) { return TGenericList_Item<TDisArpingTask>(node); }

bool Owns(const TDisArping* self, const ListNode* handle) {
  for (ListNode* node = TList_First(&self->tasks); node != nullptr; node = TList_Next(&self->tasks, node)) {
    if (node == handle) return true;
  }
  return false;
}

// Builds and sends the ARP request of one task; the built message is freed after
// sending (the engine keeps its own copy).
KEX_RESULT TDisArping_DoTask(TDisArping* self, ListNode* node) {
  TDisArpingTask* task = TaskOf(node);
  uint8_t mac8[8] = {0};
  if (kexDeviceGetMacAddrPeer(self->nicId->data, mac8) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArping_DoTask", "kexDeviceGetMacAddrPeer");
    return KEX_E_GENERIC;
  }
  TARPMessage* msg = ARPMessage_New();
  if (msg == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArping_DoTask", "ARPMessage_New");
    return KEX_E_NOMEM;
  }
  msg->operation = ARP_OP_REQUEST;
  TARPMessage_SetSrcIpAddr(msg, &task->localAddr);
  TARPMessage_SetDstIpAddr(msg, &task->target);
  TAPRMessage_SetSrcMacAddr(msg, mac8);
  TARPMessage_SetDstMacAddr(msg, kBroadcastMac);
  task->msgHandle = TDisArp_SendMessage(self->arp, msg, self->nicId, task->complete, node);
  TARPMessage_Delete(msg);
  if (task->msgHandle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArping_DoTask", "TDisArp_SendMessage");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

}  // namespace

const char* DisArpingResult_Name(int32_t result) {
  static const char* const kNames[] = {"DIS_ARPING_RESULT_RESOLVED", "DIS_ARPING_RESULT_FAILED"};
  return Kex_EnumName(kNames, 2, result, "DIS_ARPING_RESULT_<Unknown>");
}

TDisArping* DisArping_New(TDisBase* base) {
  if (base == nullptr || base->arp == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisArping_New", "invalid argumnent.");
    return nullptr;
  }
  auto* self = static_cast<TDisArping*>(std::calloc(1, sizeof(TDisArping)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisArping_New", "memory shortage.");
    return nullptr;
  }
  self->arp = base->arp;
  if (!TGenericList_Initialize(&self->tasks, sizeof(TDisArpingTask))) {
    KEX_LOG(KEX_LOG_ERROR, "DisArping_New", "TGenericList_Initialize");
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisArping_Delete(TDisArping* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_Delete", "invalid argument.");
    return;
  }
  for (ListNode* node = TList_First(&self->tasks); node != nullptr; node = TList_Next(&self->tasks, node)) {
    TDisArpingTask* task = TaskOf(node);
    if (task->msgHandle != nullptr) TDisArp_CancelMessage(self->arp, task->msgHandle);
    task->msgHandle = nullptr;
  }
  TGenericList_Finalize(&self->tasks);
  if (self->nicId != nullptr) TString_Delete(self->nicId);
  std::free(self);
}

KEX_RESULT TDisArping_SetNicID(TDisArping* self, const TString* nicId) {
  if (self == nullptr || nicId == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_SetNicID", "invalid argument.");
    return KEX_E_INVAL;
  }
  TString* copy = String_NewTS(nicId);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArping_SetNicID", "String_NewTS");
    return KEX_E_GENERIC;
  }
  if (self->nicId != nullptr) TString_Delete(self->nicId);
  self->nicId = copy;
  return KEX_E_OK;
}

KEX_RESULT TDisArping_SetLocalAddr(TDisArping* self, const TNetAddr* localAddr) {
  if (self == nullptr || localAddr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_SetLocalAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  TNetAddr copy{};
  if (!TNetAddr_Initialize(&copy, localAddr)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArping_SetLocalAddr", "TNetAddr_Initialize");
    return KEX_E_GENERIC;
  }
  self->localAddr = copy;
  self->hasLocalAddr = true;
  return KEX_E_OK;
}

ListNode* TDisArping_SendRequest(TDisArping* self, const TNetAddr* target, TDisArpingCallback callback,
                                 void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_SendRequest", "invalid argument.");
    return nullptr;
  }
  if (target == nullptr || target->type != KEX_NETADDR_IPV4) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_SendRequest", "invalid remote address.");
    return nullptr;
  }
  if (self->nicId == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_SendRequest", "NIC ID is not set.");
    return nullptr;
  }
  if (!self->hasLocalAddr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_SendRequest", "local address is not set.");
    return nullptr;
  }
  TDisArpingTask task{};
  task.arp = self->arp;
  task.target = *target;
  task.localAddr = self->localAddr;
  task.complete = DisArping_ArpCallback;
  task.owner = self;
  task.callback = callback;
  task.context = context;
  ListNode* node = TGenericList_Append(&self->tasks, &task);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArping_SendRequest", "TGenericList_Append");
    return nullptr;
  }
  if (TDisArping_DoTask(self, node) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisArping_SendRequest", "TDisArping_DoTask");
    TGenericList_Remove(&self->tasks, node);
    return nullptr;
  }
  return node;
}

KEX_RESULT TDisArping_CancelRequest(TDisArping* self, ListNode* handle) {
  if (self == nullptr || handle == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_CancelRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  // Handles come back from requesters: only a request still outstanding is touched.
  if (!Owns(self, handle)) {
    KEX_LOG(KEX_LOG_WARN, "TDisArping_CancelRequest", "request not found.");
    return KEX_E_NOTFOUND;
  }
  TDisArpingTask* task = TaskOf(handle);
  if (task->reporting) return KEX_E_OK;  // removed once its callback returns
  if (task->msgHandle != nullptr) TDisArp_CancelMessage(self->arp, task->msgHandle);
  TGenericList_Remove(&self->tasks, handle);
  return KEX_E_OK;
}

int32_t TDisArping_Count(const TDisArping* self) { return self != nullptr ? self->tasks.count : 0; }

void DisArping_ArpCallback(int32_t kind, const TARPMessage*, const TARPMessage* reply, ListNode* handle,
                           void* userData) {
  auto* node = static_cast<ListNode*>(userData);
  TDisArpingTask* task = TaskOf(node);
  if (task == nullptr || task->msgHandle != handle || task->reporting) return;
  int32_t result;
  const uint8_t* mac = nullptr;
  uint8_t answered[6];
  if (kind == DIS_ARP_RESULT_REPLY && reply != nullptr) {
    std::memcpy(answered, reply->srcMac, 6);
    mac = answered;
    result = DIS_ARPING_RESULT_RESOLVED;
  } else if (kind == DIS_ARP_RESULT_REPLY || kind == DIS_ARP_RESULT_TIMEDOUT || kind == DIS_ARP_RESULT_FAILED) {
    result = DIS_ARPING_RESULT_FAILED;
  } else {
    return;
  }
  // A replied task stays in the engine until its next progress call closes it;
  // either way the engine handle is never used again.
  task->msgHandle = nullptr;
  task->reporting = true;
  const TNetAddr target = task->target;
  TDisArping* self = task->owner;
  task->callback(result, &target, mac, node, task->context);
  TGenericList_Remove(&self->tasks, node);
}
