// TDisSnmpFinder: one broadcast task per request; answers become FOUND events,
// the end of the listening time DONE, a failed bind or send FAILED.
#include "dis/mgr/snmp_finder.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/proto/net_broadcast_task.h"

namespace {

const char* const kEventNames[] = {"DIS_SNMP_FINDER_EVENT_FOUND", "DIS_SNMP_FINDER_EVENT_DONE",
                                   "DIS_SNMP_FINDER_EVENT_FAILED"};

ListNode* RequestOf(const TDisSnmpFinder* finder, const ListNode* broadcast) {
  for (ListNode* n = TList_First(&finder->requests); n != nullptr; n = TList_Next(&finder->requests, n)) {
    if (TGenericList_Item<TDisSnmpFinderRequest>(n)->broadcast == broadcast) return n;
  }
  return nullptr;
}

// True the first time an agent answers a request: the probe is sent more than
// once, so an agent normally answers each copy.
bool FirstAnswerOf(TDisSnmpFinderRequest* item, const TNetAddr* from) {
  uint32_t agent = 0;
  std::memcpy(&agent, from->address, sizeof agent);
  for (int32_t i = 0; i < item->answeredCount; ++i) {
    if (item->answered[i] == agent) return false;
  }
  if (item->answeredCount < DIS_SNMP_FINDER_AGENTS_REMEMBERED) item->answered[item->answeredCount++] = agent;
  return true;
}

}  // namespace

const char* DisSnmpFinderEvent_Name(int32_t event) {
  return Kex_EnumName(kEventNames, 3, event, "DIS_SNMP_FINDER_EVENT_<Unknown>");
}

TDisSnmpFinder* DisSnmpFinder_New(TDisNetBroadcast* broadcast) {
  if (broadcast == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSnmpFinder_New", "Invalid argument.");
    return nullptr;
  }
  auto* finder = static_cast<TDisSnmpFinder*>(std::calloc(1, sizeof(TDisSnmpFinder)));
  if (finder == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisSnmpFinder_New", "memory shortage.");
    return nullptr;
  }
  finder->broadcast = broadcast;
  finder->port = DIS_SNMP_FINDER_PORT;
  finder->listenTimeMs = DIS_SNMP_FINDER_LISTEN_TIME_MS;
  if (!TGenericList_Initialize(&finder->requests, sizeof(TDisSnmpFinderRequest))) {
    std::free(finder);
    return nullptr;
  }
  return finder;
}

void TDisSnmpFinder_Delete(TDisSnmpFinder* finder) {
  if (finder == nullptr) return;
  while (ListNode* n = TList_First(&finder->requests)) TDisSnmpFinder_CancelFind(finder, n);
  TGenericList_Finalize(&finder->requests);
  std::free(finder);
}

KEX_RESULT TDisSnmpFinder_SetListenTime(TDisSnmpFinder* finder, uint32_t listenTimeMs) {
  if (finder == nullptr || listenTimeMs == 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpFinder_SetListenTime", "Invalid argument.");
    return KEX_E_INVAL;
  }
  finder->listenTimeMs = listenTimeMs;
  return KEX_E_OK;
}

ListNode* TDisSnmpFinder_StartFind(TDisSnmpFinder* finder, const TNetAddr* local, TDisSnmpFinderCallback callback,
                                   void* owner) {
  if (finder == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpFinder_StartFind", "Invalid argument.");
    return nullptr;
  }
  TDisSnmpFinderRequest fresh{};
  fresh.callback = callback;
  fresh.owner = owner;
  ListNode* request = TGenericList_Append(&finder->requests, &fresh);
  if (request == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpFinder_StartFind", "TGenericList_Append");
    return nullptr;
  }
  ListNode* broadcast = TDisNetBroadcast_StartBroadcast(finder->broadcast, local, finder->port, finder->listenTimeMs,
                                                        DisSnmpFinder_BroadcastCallback, finder);
  if (broadcast == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpFinder_StartFind", "TDisNetBroadcast_StartBroadcast");
    TGenericList_Remove(&finder->requests, request);
    return nullptr;
  }
  TGenericList_Item<TDisSnmpFinderRequest>(request)->broadcast = broadcast;
  return request;
}

KEX_RESULT TDisSnmpFinder_CancelFind(TDisSnmpFinder* finder, ListNode* request) {
  if (finder == nullptr || request == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpFinder_CancelFind", "Invalid argument.");
    return KEX_E_INVAL;
  }
  auto* item = TGenericList_Item<TDisSnmpFinderRequest>(request);
  if (item->broadcast != nullptr) TDisNetBroadcast_StopBroadcast(finder->broadcast, item->broadcast);
  TGenericList_Remove(&finder->requests, request);
  return KEX_E_OK;
}

void DisSnmpFinder_BroadcastCallback(int32_t event, ListNode* handle, const TNetAddr* from, uint16_t port,
                                     const uint8_t*, int32_t, void* callbackData) {
  auto* finder = static_cast<TDisSnmpFinder*>(callbackData);
  ListNode* request = RequestOf(finder, handle);
  if (request == nullptr) return;  // cancelled meanwhile
  auto* stored = TGenericList_Item<TDisSnmpFinderRequest>(request);
  const TDisSnmpFinderCallback callback = stored->callback;
  void* const owner = stored->owner;
  switch (event) {
    case NET_BROADCAST_EVENT_RECEIVED:
      if (from != nullptr && FirstAnswerOf(stored, from)) callback(DIS_SNMP_FINDER_EVENT_FOUND, request, from, port, owner);
      return;
    case NET_BROADCAST_EVENT_DONE:
      TGenericList_Remove(&finder->requests, request);  // the broadcast task ends with this event
      callback(DIS_SNMP_FINDER_EVENT_DONE, request, nullptr, 0, owner);
      return;
    case NET_BROADCAST_EVENT_FAILED: {
      // A failed receive is reported too, but the collection goes on: only a
      // failure before the probe went out ends the broadcast.
      const auto* task = TGenericList_Item<TNetBroadcastTask>(handle);
      if (task != nullptr && task->state >= NET_BROADCAST_TASK_STAT_SENT) {
        KEX_LOG(KEX_LOG_WARN, "DisSnmpFinder_BroadcastCallback", "receive failed; listening goes on.");
        return;
      }
      TGenericList_Remove(&finder->requests, request);
      callback(DIS_SNMP_FINDER_EVENT_FAILED, request, nullptr, 0, owner);
      return;
    }
    default: return;
  }
}
