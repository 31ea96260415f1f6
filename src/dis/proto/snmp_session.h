// TSnmpSession: one SNMP request to one agent over Net-SNMP's single-session
// asynchronous API: open, send one PDU, poll for the answer without blocking,
// keep the returned bindings as text, close.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/proto/snmp_mib_info.h"
#include "dis/proto/snmp_pdu.h"

enum TSnmpSessionState : int32_t {
  SNMP_SESSION_STAT_INIT = 0,
  SNMP_SESSION_STAT_OPENED = 1,
  SNMP_SESSION_STAT_REQ_SENT = 2,
  SNMP_SESSION_STAT_RSP_RECEIVING = 3,
  SNMP_SESSION_STAT_RSP_RECEIVED = 4,
  SNMP_SESSION_STAT_ERROR = 5,
  SNMP_SESSION_STAT_CLOSED = 6,
};
const char* SnmpSessionState_Name(int32_t state);  // "SNMP_SESSION_STAT_<Unknown>" outside

// Outcome of the exchange, from Net-SNMP's callback operation.
enum TSnmpSessionErrorCode : int32_t {
  SNMP_SESSION_ERROR_CODE_NONE = 0,  // a message was received
  SNMP_SESSION_ERROR_CODE_TIMEOUT = 1,
  SNMP_SESSION_ERROR_CODE_SENDFAIL = 2,
  SNMP_SESSION_ERROR_CODE_CONNECT = 3,
  SNMP_SESSION_ERROR_CODE_DISCONNECT = 4,
  SNMP_SESSION_ERROR_CODE_OTHER = 5,
};
const char* SnmpSessionErrorCode_Name(int32_t code);  // "..._<Unknown>" for 5 and outside

// The response PDU's error status; 6 stands for any value outside 0..5.
enum TSnmpPduErrorCode : int32_t {
  SNMP_PDU_ERROR_CODE_NONE = 0,
  SNMP_PDU_ERROR_CODE_TOOBIG = 1,
  SNMP_PDU_ERROR_CODE_NOSUCHNAME = 2,
  SNMP_PDU_ERROR_CODE_BADVALUE = 3,
  SNMP_PDU_ERROR_CODE_READONLY = 4,
  SNMP_PDU_ERROR_CODE_GENERR = 5,
  SNMP_PDU_ERROR_CODE_OTHER = 6,
};
const char* SnmpPduErrorCode_Name(int32_t code);  // "..._<Unknown>" for 6 and outside

enum : int32_t {
  SNMP_VERSION_V1 = 0,
  SNMP_VERSION_V2C = 1,
  SNMP_VERSION_V3 = 2,
  // A lost request is sent again after a second, twice: on a lossy line an
  // answer comes within a few seconds, and a silent agent is given up in three.
  SNMP_SESSION_TIME_LIMIT_MS = 1000,  // per try
  SNMP_SESSION_RETRIES = 2,
  SNMP_SESSION_TEXT_MAX = 1024,       // printed OID or value, terminator included
};

struct TSnmpSession {
  void* netsnmp;        // Net-SNMP single-session handle; null unless open
  int32_t version;      // SNMP_VERSION_V1 / V2C / V3
  int32_t msgType;      // TSnmpMsgType
  TString* community;
  TString* peer;        // agent address in text form (default SNMP port)
  int32_t peerType;     // 4 or 6
  int32_t timeLimitMs;  // per try
  int32_t retries;
  TSnmpOidList oids;    // owned OIDs
  TSnmpMibInfoList mibInfos;  // the answer's bindings (owned strings)
  int32_t state;        // TSnmpSessionState
  int32_t result;       // TSnmpSessionErrorCode; OTHER until the exchange ends
  int32_t errorStatus;  // TSnmpPduErrorCode
};

// New session in state INIT (1000 ms per try, 2 retries), or null (WARN "Invalid version.",
// "Invalid msg type.", "Invalid community." or the failed step).
TSnmpSession* SnmpSession_New(int32_t version, int32_t msgType, const TNetAddr* peer,
                              const TString* community);
bool TSnmpSession_Initialize(TSnmpSession* session, int32_t version, int32_t msgType,
                             const TNetAddr* peer, const TString* community);
// Closes the Net-SNMP session if open and frees everything.
void TSnmpSession_Delete(TSnmpSession* session);

// Parse the OID and append it; false (logged) on failure.
bool TSnmpSession_AppendOidSS(TSnmpSession* session, const char* text, int32_t length);
bool TSnmpSession_AppendOidTS(TSnmpSession* session, const TString* text);
bool TSnmpSession_AppendOid(TSnmpSession* session, const TSnmpOid* oid);

// INIT -> OPENED; KEX_E_ILLSTAT in another state, -1 (state ERROR) when Net-SNMP
// refuses the session.
KEX_RESULT TSnmpSession_OpenSession(TSnmpSession* session);
// OPENED -> REQ_SENT; KEX_E_ILLSTAT in another state, -1 (state ERROR) for an
// empty OID list or a failed send.
KEX_RESULT TSnmpSession_SendRequest(TSnmpSession* session);
KEX_RESULT TSnmpSession_DoSendRequest(TSnmpSession* session);
// One non-blocking look for the answer (reads it, or lets Net-SNMP retransmit and
// time out): KEX_E_OK once the state is RSP_RECEIVED or ERROR, else
// KEX_E_WOULDBLOCK; KEX_E_ILLSTAT before the send; -1 (state ERROR) when the
// readiness test fails.
KEX_RESULT TSnmpSession_RecvResponse(TSnmpSession* session);
// Closes the Net-SNMP session (state CLOSED); nothing when already closed.
KEX_RESULT TSnmpSession_CloseSession(TSnmpSession* session);
// The one place the state changes; logs the change.
void TSnmpSession_SetState(TSnmpSession* session, int32_t state);

struct snmp_session;
// Net-SNMP's response callback for a session (`magic` is the TSnmpSession): maps
// the operation to the result, the PDU's error status, stores the bindings of an
// error-free answer as text, and sets RSP_RECEIVED or ERROR. Returns 1.
int SnmpSession_ResponseCallback(int operation, snmp_session* netsnmp, int requestId,
                                 snmp_pdu* pdu, void* magic);
