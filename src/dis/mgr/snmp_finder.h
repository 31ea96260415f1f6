// TDisSnmpFinder: finds SNMP agents by broadcasting one SNMP request to UDP port
// 161 (the network broadcast engine, which sends it a few times) and reporting
// every agent that answers during the listening time, once.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/proto/net_broadcast_engine.h"

enum : int32_t {
  DIS_SNMP_FINDER_EVENT_FOUND = 0,   // request, agent IP, agent port
  DIS_SNMP_FINDER_EVENT_DONE = 1,    // request: the listening time is over
  DIS_SNMP_FINDER_EVENT_FAILED = 2,  // request: the broadcast could not be sent
};
const char* DisSnmpFinderEvent_Name(int32_t event);  // "DIS_SNMP_FINDER_EVENT_<Unknown>" outside

enum : int32_t {
  DIS_SNMP_FINDER_PORT = 161,
  DIS_SNMP_FINDER_LISTEN_TIME_MS = 30000,
  DIS_SNMP_FINDER_AGENTS_REMEMBERED = 256,  // answers from more agents are reported each time
};

// (event, request handle, agent IP or null, agent port, owner). After DONE or
// FAILED the request is gone.
typedef void (*TDisSnmpFinderCallback)(int32_t event, ListNode* request, const TNetAddr* ip, uint16_t port,
                                       void* owner);

struct TDisSnmpFinderRequest {
  TDisSnmpFinderCallback callback;
  void* owner;
  ListNode* broadcast;  // the broadcast task handle
  uint32_t answered[DIS_SNMP_FINDER_AGENTS_REMEMBERED];  // IPv4 agents reported, network order
  int32_t answeredCount;
};

struct TDisSnmpFinder {
  TDisNetBroadcast* broadcast;  // the engine holder's
  TGenericList requests;        // TDisSnmpFinderRequest
  int32_t port;                 // 161
  uint32_t listenTimeMs;        // 30000
};

TDisSnmpFinder* DisSnmpFinder_New(TDisNetBroadcast* broadcast);
// Stops every broadcast without callbacks.
void TDisSnmpFinder_Delete(TDisSnmpFinder* finder);
// Sets the listening time of later requests (tests use a short one).
KEX_RESULT TDisSnmpFinder_SetListenTime(TDisSnmpFinder* finder, uint32_t listenTimeMs);
// Starts a broadcast from `local` (may be null); the request handle, or null.
ListNode* TDisSnmpFinder_StartFind(TDisSnmpFinder* finder, const TNetAddr* local, TDisSnmpFinderCallback callback,
                                   void* owner);
// Stops the broadcast of a request; no callback.
KEX_RESULT TDisSnmpFinder_CancelFind(TDisSnmpFinder* finder, ListNode* request);

// The broadcast engine's callback (callbackData is the finder).
void DisSnmpFinder_BroadcastCallback(int32_t event, ListNode* handle, const TNetAddr* from, uint16_t port,
                                     const uint8_t* data, int32_t length, void* callbackData);
