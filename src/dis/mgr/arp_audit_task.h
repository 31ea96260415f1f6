// TDisArpAuditTask: one audit probe of the ARP manager, an ARP request for a
// (MAC, IP) pair of the table through the ARP engine, and its outcome: the pair
// is alive (answered by the same MAC), dead (silent, or answered by another
// MAC) or the probe was inconclusive (the engine failed).
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/proto/arp_engine.h"

enum TDisArpAuditResult : int32_t {
  DIS_ARP_AUDIT_RESULT_ALIVE = 0,
  DIS_ARP_AUDIT_RESULT_DEAD = 1,
  DIS_ARP_AUDIT_RESULT_INCONCLUSIVE = 2,
};
// "DIS_ARP_AUDIT_RESULT_ALIVE" ... or "DIS_ARP_AUDIT_RESULT_<Unknown>".
const char* DisArpAuditResult_Name(int32_t result);

struct TDisArpAuditTask;
// The manager's completion function: (result, task, context). The task is still
// in the manager's list during the call; its engine handle is already spent.
typedef void (*TDisArpAuditTaskCallback)(int32_t result, TDisArpAuditTask* task, void* context);

struct TDisArpAuditTask {
  TDisArp* arp;
  ListNode* msgHandle;  // the engine's task while the probe runs, else null
  uint8_t localMac[6];
  TNetAddr localIp;
  uint8_t targetMac[6];  // the entry's MAC
  TNetAddr targetIp;     // the record's IP
  TDisArpAuditTaskCallback callback;
  ListNode* handle;  // this task's node in the manager's list
  void* context;     // the manager
};

bool TDisArpAuditTask_Initialize(TDisArpAuditTask* task, TDisArp* arp, const uint8_t localMac[6],
                                 const TNetAddr* localIp, const uint8_t targetMac[6], const TNetAddr* targetIp,
                                 TDisArpAuditTaskCallback callback, void* context);
// Sends the request on the NIC; `task` must already sit at `handle` in its list
// (the handle is the engine's user data).
KEX_RESULT TDisArpAuditTask_StartTask(TDisArpAuditTask* task, ListNode* handle, const TString* nicId);
// Cancels the engine's task, if any; no completion follows.
void TDisArpAuditTask_CancelTask(TDisArpAuditTask* task);

// The ARP engine's completion of a probe (user data = the task's list node).
void DisArpAuditTask_ArpCallback(int32_t kind, const TARPMessage* request, const TARPMessage* reply,
                                 ListNode* handle, void* userData);
