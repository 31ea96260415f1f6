// TDisSnmpMethod: the common part of the SNMP methods and the Get and GetNext
// kinds, one session each.
#include "dis/mgr/snmp_method.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

namespace {

const char* const kResultNames[] = {"DIS_SNMP_METHOD_RESULT_DONE", "DIS_SNMP_METHOD_RESULT_FAILED",
                                    "DIS_SNMP_METHOD_RESULT_ABORTED"};

// The engine's completion of a Get or GetNext session.
void SessionCallback(int32_t type, ListNode*, TSnmpSession* session, void* data) {
  auto* method = static_cast<TDisSnmpMethod*>(data);
  method->sessionHandle = nullptr;
  KEX_LOG(KEX_LOG_INFO, "TDisSnmpMethod_SessionCallback", "in_type=[%s] sess_ecode=[%s] pdu_ecode=[%s]",
          DisSnmpEType_Name(type), SnmpSessionErrorCode_Name(session->result),
          SnmpPduErrorCode_Name(session->errorStatus));
  int32_t result = DIS_SNMP_METHOD_RESULT_ABORTED;
  if (type == DIS_SNMP_E_TYPE_DONE && session->errorStatus == SNMP_PDU_ERROR_CODE_NONE) {
    result = DIS_SNMP_METHOD_RESULT_DONE;
    for (ListNode* n = TList_First(&session->mibInfos); n != nullptr; n = TList_Next(&session->mibInfos, n)) {
      method->itemCallback(method, TGenericList_Item<TSnmpMibInfo>(n), method->owner);
    }
  } else if (type == DIS_SNMP_E_TYPE_DONE) {
    result = DIS_SNMP_METHOD_RESULT_FAILED;
  }
  TSnmpSession_Delete(session);
  if (method->session == session) method->session = nullptr;
  method->eventCallback(method, result, method->owner);  // may delete the method
}

KEX_RESULT StartSession(TDisSnmpMethod* method, int32_t msgType, const char* caller) {
  if (method == nullptr || method->sessionHandle != nullptr) {
    KEX_LOG(KEX_LOG_WARN, caller, "Invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_LOG(KEX_LOG_INFO, caller, "SNMP method started; method=[%s]", DisSnmpMethodType_Name(method->methodType));
  TSnmpSession* session = SnmpSession_New(SNMP_VERSION_V1, msgType, method->agent, method->community);
  if (session == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, caller, "SnmpSession_New");
    return KEX_E_GENERIC;
  }
  session->timeLimitMs = method->timeLimitMs;
  session->retries = method->retries;
  if (!TSnmpSession_AppendOid(session, method->oid)) {
    KEX_LOG(KEX_LOG_ERROR, caller, "TSnmpSession_AppendOid");
    TSnmpSession_Delete(session);
    return KEX_E_GENERIC;
  }
  ListNode* handle = TDisSnmp_StartSession(method->snmp, session, SessionCallback, method);
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, caller, "TDisSnmp_StartSession");
    TSnmpSession_Delete(session);
    return KEX_E_GENERIC;
  }
  method->session = session;
  method->sessionHandle = handle;
  return KEX_E_OK;
}

KEX_RESULT CancelSession(TDisSnmpMethod* method) {
  if (method->sessionHandle == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisSnmpMethod_Cancel", "SNMP session already done. ignored.");
    return KEX_E_IGNORED;
  }
  TDisSnmp_CancelSession(method->snmp, method->sessionHandle);
  method->sessionHandle = nullptr;
  if (method->session != nullptr) TSnmpSession_Delete(method->session);
  method->session = nullptr;
  KEX_LOG(KEX_LOG_INFO, "TDisSnmpMethod_Cancel", "SNMP method canceled; method=[%s]",
          DisSnmpMethodType_Name(method->methodType));
  return KEX_E_OK;
}

void DeleteSimple(TDisSnmpMethod* method) {
  if (method->sessionHandle != nullptr) CancelSession(method);
  TDisSnmpMethod_Finalize(method);
  std::free(method);
}

TDisSnmpMethod* NewSimple(int32_t methodType, TDisSnmp* snmp, const TNetAddr* agent, const char* oid,
                          TDisSnmpMethodEventCallback eventCallback, TDisSnmpMethodItemCallback itemCallback,
                          void* owner, const char* caller) {
  auto* method = static_cast<TDisSnmpMethod*>(std::calloc(1, sizeof(TDisSnmpMethod)));
  if (method == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, caller, "memory shortage.");
    return nullptr;
  }
  if (!TDisSnmpMethod_Initialize(method, snmp, methodType, agent, oid, eventCallback, itemCallback, owner,
                                 caller)) {
    std::free(method);
    return nullptr;
  }
  method->start = methodType == DIS_SNMP_METHOD_TYPE_GET ? TDisSnmpGet_DoStart : TDisSnmpGetNext_DoStart;
  method->cancel = CancelSession;
  method->del = DeleteSimple;
  return method;
}

}  // namespace

const char* DisSnmpMethodResult_Name(int32_t result) {
  return Kex_EnumName(kResultNames, 3, result, "DIS_SNMP_METHOD_RESULT_<Unknown>");
}

bool TDisSnmpMethod_Initialize(TDisSnmpMethod* method, TDisSnmp* snmp, int32_t methodType, const TNetAddr* agent,
                               const char* oid, TDisSnmpMethodEventCallback eventCallback,
                               TDisSnmpMethodItemCallback itemCallback, void* owner, const char* caller) {
  if (agent == nullptr) {
    KEX_LOG(KEX_LOG_WARN, caller, "invalid remote address.");
    return false;
  }
  if (eventCallback == nullptr || itemCallback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, caller, "invalid listener");
    return false;
  }
  if (method == nullptr || snmp == nullptr || oid == nullptr || oid[0] == '\0') {
    KEX_LOG(KEX_LOG_WARN, caller, "Invalid argument.");
    return false;
  }
  std::memset(method, 0, sizeof *method);
  method->snmp = snmp;
  method->methodType = methodType;
  method->eventCallback = eventCallback;
  method->itemCallback = itemCallback;
  method->owner = owner;
  method->timeLimitMs = SNMP_SESSION_TIME_LIMIT_MS;
  method->retries = SNMP_SESSION_RETRIES;
  method->agent = NetAddr_New(agent);
  method->community = String_NewCS(DIS_SNMP_COMMUNITY);
  method->oid = SnmpOid_NewSS(oid, static_cast<int32_t>(std::strlen(oid)));
  if (method->agent == nullptr || method->community == nullptr || method->oid == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, caller, method->oid == nullptr ? "SnmpOid_New" : "NetAddr_New");
    TDisSnmpMethod_Finalize(method);
    return false;
  }
  return true;
}

void TDisSnmpMethod_Finalize(TDisSnmpMethod* method) {
  if (method == nullptr) return;
  if (method->agent != nullptr) TNetAddr_Delete(method->agent);
  if (method->community != nullptr) TString_Delete(method->community);
  if (method->oid != nullptr) TSnmpOid_Delete(method->oid);
  method->agent = nullptr;
  method->community = nullptr;
  method->oid = nullptr;
}

TDisSnmpMethod* DisSnmpGet_New(TDisSnmp* snmp, const TNetAddr* agent, const char* oid,
                               TDisSnmpMethodEventCallback eventCallback, TDisSnmpMethodItemCallback itemCallback,
                               void* owner) {
  return NewSimple(DIS_SNMP_METHOD_TYPE_GET, snmp, agent, oid, eventCallback, itemCallback, owner,
                   "DisSnmpGet_New");
}

TDisSnmpMethod* DisSnmpGetNext_New(TDisSnmp* snmp, const TNetAddr* agent, const char* oid,
                                   TDisSnmpMethodEventCallback eventCallback,
                                   TDisSnmpMethodItemCallback itemCallback, void* owner) {
  return NewSimple(DIS_SNMP_METHOD_TYPE_GETNEXT, snmp, agent, oid, eventCallback, itemCallback, owner,
                   "DisSnmpGetNext_New");
}

KEX_RESULT TDisSnmpGet_DoStart(TDisSnmpMethod* method) {
  return StartSession(method, SNMP_MSG_TYPE_GET, "TDisSnmpGet_DoStart");
}

KEX_RESULT TDisSnmpGetNext_DoStart(TDisSnmpMethod* method) {
  return StartSession(method, SNMP_MSG_TYPE_GETNEXT, "TDisSnmpGetNext_DoStart");
}

KEX_RESULT TDisSnmpMethod_Start(TDisSnmpMethod* method) {
  if (method == nullptr || method->start == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMethod_Start", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return method->start(method);
}

KEX_RESULT TDisSnmpMethod_Cancel(TDisSnmpMethod* method) {
  if (method == nullptr || method->cancel == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMethod_Cancel", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return method->cancel(method);
}

void TDisSnmpMethod_Delete(TDisSnmpMethod* method) {
  if (method == nullptr || method->del == nullptr) return;
  method->del(method);
}

KEX_RESULT TDisSnmpMethod_SetSessionLimits(TDisSnmpMethod* method, int32_t timeLimitMs, int32_t retries) {
  if (method == nullptr || timeLimitMs <= 0 || retries < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpMethod_SetSessionLimits", "Invalid argument.");
    return KEX_E_INVAL;
  }
  method->timeLimitMs = timeLimitMs;
  method->retries = retries;
  return KEX_E_OK;
}
