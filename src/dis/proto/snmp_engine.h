// TDisSnmp, the SNMP engine: runs caller-made TSnmpSession objects (open, send,
// poll for the answer, close) five per progress call and reports each outcome.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/proto/snmp_session.h"

enum : int32_t { DIS_SNMP_TASK_LIMIT = 5 };

// Completion failure flag.
enum TDisSnmpEType : int32_t {
  DIS_SNMP_E_TYPE_DONE = 0,    // the session ended in RSP_RECEIVED (check errorStatus)
  DIS_SNMP_E_TYPE_FAILED = 1,  // the session ended in ERROR (result tells why)
};
const char* DisSnmpEType_Name(int32_t type);  // "DIS_SNMP_E_TYPE_<Unknown>" outside

// Completion: (failure flag, task handle, session, user data). The task is already
// removed; the Net-SNMP session is closed. The caller reads the session's result,
// errorStatus and mibInfos, then deletes the session.
typedef void (*TDisSnmpCallback)(int32_t type, ListNode* handle, TSnmpSession* session,
                                 void* userData);

struct TDisSnmpTask {
  TSnmpSession* session;  // the caller's
  TDisSnmpCallback callback;
  void* userData;
};

struct TDisSnmp {
  TDisTaskQueue queue;  // TDisSnmpTaskList, 5 tasks per progress call
};

TDisSnmp* DisSnmp_New();
bool TDisSnmp_Initialize(TDisSnmp* snmp);
// Drops pending tasks without completion; their sessions stay the callers'.
void TDisSnmp_Delete(TDisSnmp* snmp);
KEX_RESULT TDisSnmp_SetResumeCallback(TDisSnmp* snmp, TDisResumeCallback callback, void* data);

// Queues the session (state INIT, OIDs appended); task handle or null.
ListNode* TDisSnmp_StartSession(TDisSnmp* snmp, TSnmpSession* session,
                                TDisSnmpCallback callback, void* userData);
// Removes the task without completion; the session stays open until deleted.
KEX_RESULT TDisSnmp_CancelSession(TDisSnmp* snmp, ListNode* handle);
// KEX_E_WOULDBLOCK while tasks remain, KEX_E_OK when none, KEX_E_INVAL for null.
KEX_RESULT TDisSnmp_Progress(TDisSnmp* snmp);
