// TDisSnmpMethod: one SNMP read the SNMP manager runs against an agent, in three
// kinds: Get and GetNext (one session each) and Walk (GetNext after GetNext
// through a subtree, see snmp_walk.h). Start, cancel and delete dispatch to the kind.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/base/tstring.h"
#include "dis/mgr/snmp_conf_item.h"
#include "dis/proto/snmp_engine.h"

// Method results, passed to the event callback.
enum : int32_t {
  DIS_SNMP_METHOD_RESULT_DONE = 0,     // the agent answered (a Walk: its subtree ended)
  DIS_SNMP_METHOD_RESULT_FAILED = 1,   // a PDU error, or a Walk step failed
  DIS_SNMP_METHOD_RESULT_ABORTED = 2,  // the session failed: time-out, send or connection failure
};
const char* DisSnmpMethodResult_Name(int32_t result);  // "DIS_SNMP_METHOD_RESULT_<Unknown>" outside

struct TDisSnmpMethod;
// The method's end. The method may be deleted from inside the call.
typedef void (*TDisSnmpMethodEventCallback)(TDisSnmpMethod* method, int32_t result, void* owner);
// One answer (variable binding), borrowed for the call.
typedef void (*TDisSnmpMethodItemCallback)(TDisSnmpMethod* method, const TSnmpMibInfo* info, void* owner);

struct TDisSnmpMethod {
  TDisSnmp* snmp;  // the engine holder's
  int32_t methodType;
  TNetAddr* agent;      // owned copy
  TString* community;   // "public"
  TSnmpOid* oid;        // from the configuration text
  TDisSnmpMethodEventCallback eventCallback;
  TDisSnmpMethodItemCallback itemCallback;
  void* owner;
  KEX_RESULT (*start)(TDisSnmpMethod* method);
  KEX_RESULT (*cancel)(TDisSnmpMethod* method);
  void (*del)(TDisSnmpMethod* method);
  TSnmpSession* session;    // the running session, or null
  ListNode* sessionHandle;  // its engine task, or null
  int32_t timeLimitMs;      // per try of each session (SNMP_SESSION_TIME_LIMIT_MS)
  int32_t retries;          // of each session (SNMP_SESSION_RETRIES)
};

#define DIS_SNMP_COMMUNITY "public"

// A Get or GetNext of `oid` for the agent, or null ("invalid remote address." for
// a null agent, "invalid listener" for a missing callback, the failed step).
TDisSnmpMethod* DisSnmpGet_New(TDisSnmp* snmp, const TNetAddr* agent, const char* oid,
                               TDisSnmpMethodEventCallback eventCallback, TDisSnmpMethodItemCallback itemCallback,
                               void* owner);
TDisSnmpMethod* DisSnmpGetNext_New(TDisSnmp* snmp, const TNetAddr* agent, const char* oid,
                                   TDisSnmpMethodEventCallback eventCallback,
                                   TDisSnmpMethodItemCallback itemCallback, void* owner);

// Dispatch to the kind.
KEX_RESULT TDisSnmpMethod_Start(TDisSnmpMethod* method);
KEX_RESULT TDisSnmpMethod_Cancel(TDisSnmpMethod* method);
void TDisSnmpMethod_Delete(TDisSnmpMethod* method);
// Time limit per try and retries of the sessions the method opens from now on.
KEX_RESULT TDisSnmpMethod_SetSessionLimits(TDisSnmpMethod* method, int32_t timeLimitMs, int32_t retries);

KEX_RESULT TDisSnmpGet_DoStart(TDisSnmpMethod* method);
KEX_RESULT TDisSnmpGetNext_DoStart(TDisSnmpMethod* method);

// Shared by the kinds: fills the common part (the kind's operations are set by
// the caller); false (logged) on failure, the part finalized.
bool TDisSnmpMethod_Initialize(TDisSnmpMethod* method, TDisSnmp* snmp, int32_t methodType, const TNetAddr* agent,
                               const char* oid, TDisSnmpMethodEventCallback eventCallback,
                               TDisSnmpMethodItemCallback itemCallback, void* owner, const char* caller);
void TDisSnmpMethod_Finalize(TDisSnmpMethod* method);
