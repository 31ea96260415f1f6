// SNMP sessions over Net-SNMP's single-session API. Net-SNMP encodes, retransmits
// and times out; the response callback below turns its outcome into the session's
// state, result and text bindings.
#include "dis/proto/snmp_session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dis/base/kex_log.h"

const char* SnmpSessionState_Name(int32_t state) {
  switch (state) {
    case SNMP_SESSION_STAT_INIT: return "SNMP_SESSION_STAT_INIT";
    case SNMP_SESSION_STAT_OPENED: return "SNMP_SESSION_STAT_OPENED";
    case SNMP_SESSION_STAT_REQ_SENT: return "SNMP_SESSION_STAT_REQ_SENT";
    case SNMP_SESSION_STAT_RSP_RECEIVING: return "SNMP_SESSION_STAT_RSP_RECEIVING";
    case SNMP_SESSION_STAT_RSP_RECEIVED: return "SNMP_SESSION_STAT_RSP_RECEIVED";
    case SNMP_SESSION_STAT_ERROR: return "SNMP_SESSION_STAT_ERROR";
    case SNMP_SESSION_STAT_CLOSED: return "SNMP_SESSION_STAT_CLOSED";
    default: return "SNMP_SESSION_STAT_<Unknown>";
  }
}

const char* SnmpSessionErrorCode_Name(int32_t code) {
  switch (code) {
    case SNMP_SESSION_ERROR_CODE_NONE: return "SNMP_SESSION_ERROR_CODE_NONE";
    case SNMP_SESSION_ERROR_CODE_TIMEOUT: return "SNMP_SESSION_ERROR_CODE_TIMEOUT";
    case SNMP_SESSION_ERROR_CODE_SENDFAIL: return "SNMP_SESSION_ERROR_CODE_SENDFAIL";
    case SNMP_SESSION_ERROR_CODE_CONNECT: return "SNMP_SESSION_ERROR_CODE_CONNECT";
    case SNMP_SESSION_ERROR_CODE_DISCONNECT: return "SNMP_SESSION_ERROR_CODE_DISCONNECT";
    default: return "SNMP_SESSION_ERROR_CODE_<Unknown>";
  }
}

const char* SnmpPduErrorCode_Name(int32_t code) {
  switch (code) {
    case SNMP_PDU_ERROR_CODE_NONE: return "SNMP_PDU_ERROR_CODE_NONE";
    case SNMP_PDU_ERROR_CODE_TOOBIG: return "SNMP_PDU_ERROR_CODE_TOOBIG";
    case SNMP_PDU_ERROR_CODE_NOSUCHNAME: return "SNMP_PDU_ERROR_CODE_NOSUCHNAME";
    case SNMP_PDU_ERROR_CODE_BADVALUE: return "SNMP_PDU_ERROR_CODE_BADVALUE";
    case SNMP_PDU_ERROR_CODE_READONLY: return "SNMP_PDU_ERROR_CODE_READONLY";
    case SNMP_PDU_ERROR_CODE_GENERR: return "SNMP_PDU_ERROR_CODE_GENERR";
    default: return "SNMP_PDU_ERROR_CODE_<Unknown>";
  }
}

void TSnmpSession_SetState(TSnmpSession* session, int32_t state) {
  if (session->state == state) return;
  KEX_LOG(KEX_LOG_INFO, "TSnmpSession_SetState", "state changed; [%s]->[%s]",
          SnmpSessionState_Name(session->state), SnmpSessionState_Name(state));
  session->state = state;
}

namespace {

int32_t ResultOf(int operation) {
  switch (operation) {
    case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE: return SNMP_SESSION_ERROR_CODE_NONE;
    case NETSNMP_CALLBACK_OP_TIMED_OUT: return SNMP_SESSION_ERROR_CODE_TIMEOUT;
    case NETSNMP_CALLBACK_OP_SEND_FAILED: return SNMP_SESSION_ERROR_CODE_SENDFAIL;
    case NETSNMP_CALLBACK_OP_CONNECT: return SNMP_SESSION_ERROR_CODE_CONNECT;
    case NETSNMP_CALLBACK_OP_DISCONNECT: return SNMP_SESSION_ERROR_CODE_DISCONNECT;
    default: return SNMP_SESSION_ERROR_CODE_OTHER;
  }
}

int32_t PduErrorOf(long status) {
  return status >= SNMP_PDU_ERROR_CODE_NONE && status <= SNMP_PDU_ERROR_CODE_GENERR
             ? static_cast<int32_t>(status)
             : SNMP_PDU_ERROR_CODE_OTHER;
}

// Keeps one binding: its identifier as the numbers it arrived as (their text
// is Net-SNMP's numeric form), its value as Net-SNMP's value printer renders
// it (start-up defaults: hexadecimal strings). A value longer than the buffer
// is kept cut.
void StoreBinding(TSnmpSession* session, const netsnmp_variable_list* var) {
  uint32_t subIds[SNMP_OID_MAX_LEN];
  const auto count = static_cast<int32_t>(var->name_length);
  bool fits = var->name != nullptr && var->name_length > 0 && var->name_length <= SNMP_OID_MAX_LEN;
  for (int32_t i = 0; fits && i < count; ++i) {
    fits = var->name[i] <= UINT32_MAX;
    subIds[i] = static_cast<uint32_t>(var->name[i]);
  }
  char valueText[SNMP_SESSION_TEXT_MAX] = {};
  if (fits) snprint_value(valueText, sizeof valueText, var->name, var->name_length, var);
  valueText[sizeof valueText - 1] = 0;
  TSnmpMibInfo info;
  if (!fits || !TSnmpMibInfo_InitializeSubIds(&info, subIds, count, valueText,
                                               static_cast<int32_t>(std::strlen(valueText)))) {
    KEX_LOG(KEX_LOG_ERROR, "SnmpSession_ResponseCallback", "TSnmpMibInfo_Initialize");
    return;
  }
  if (TSnmpMibInfoList_Append(&session->mibInfos, &info) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "SnmpSession_ResponseCallback", "TSnmpMibInfoList_Append");
    TSnmpMibInfo_Finalize(&info);
  }
}

}  // namespace

int SnmpSession_ResponseCallback(int operation, netsnmp_session*, int, netsnmp_pdu* pdu,
                                 void* magic) {
  auto* session = static_cast<TSnmpSession*>(magic);
  // A retransmission notice is no outcome; a closing session takes none either.
  if (operation == NETSNMP_CALLBACK_OP_RESEND || session->state >= SNMP_SESSION_STAT_CLOSED) {
    return 1;
  }
  session->result = ResultOf(operation);
  if (session->result != SNMP_SESSION_ERROR_CODE_NONE || pdu == nullptr) {
    TSnmpSession_SetState(session, SNMP_SESSION_STAT_ERROR);
    return 1;
  }
  session->errorStatus = PduErrorOf(pdu->errstat);
  if (session->errorStatus == SNMP_PDU_ERROR_CODE_NONE) {
    for (netsnmp_variable_list* var = pdu->variables; var != nullptr; var = var->next_variable) {
      StoreBinding(session, var);
    }
  }
  TSnmpSession_SetState(session, SNMP_SESSION_STAT_RSP_RECEIVED);
  return 1;
}

namespace {

int NetSnmpVersion(int32_t version) {
  switch (version) {
    case SNMP_VERSION_V1: return SNMP_VERSION_1;
    case SNMP_VERSION_V2C: return SNMP_VERSION_2c;
    default: return SNMP_VERSION_3;
  }
}

}  // namespace

bool TSnmpSession_Initialize(TSnmpSession* session, int32_t version, int32_t msgType,
                             const TNetAddr* peer, const TString* community) {
  std::memset(session, 0, sizeof *session);
  session->version = version;
  session->msgType = msgType;
  session->timeLimitMs = SNMP_SESSION_TIME_LIMIT_MS;
  session->retries = SNMP_SESSION_RETRIES;
  session->state = SNMP_SESSION_STAT_INIT;
  session->result = SNMP_SESSION_ERROR_CODE_OTHER;
  session->errorStatus = SNMP_PDU_ERROR_CODE_NONE;
  TSnmpOidList_Initialize(&session->oids);
  TNetAddr* addr = NetAddr_New(peer);
  if (addr == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_Initialize", "NetAddr_New");
    return false;
  }
  session->peerType = addr->type;
  session->peer = TNetAddr_MakeString(addr);
  TNetAddr_Delete(addr);
  if (session->peer == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_Initialize", "TNetAddr_MakeString");
    return false;
  }
  session->community = String_NewSS(community->data, community->length);
  if (session->community == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_Initialize", "String_NewSS");
    TString_Delete(session->peer);
    session->peer = nullptr;
    return false;
  }
  if (!TSnmpMibInfoList_Initialize(&session->mibInfos)) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_Initialize", "TSnmpMibInfoList_Initialize");
    TString_Delete(session->community);
    TString_Delete(session->peer);
    session->community = session->peer = nullptr;
    return false;
  }
  return true;
}

TSnmpSession* SnmpSession_New(int32_t version, int32_t msgType, const TNetAddr* peer,
                              const TString* community) {
  if (version < SNMP_VERSION_V1 || version > SNMP_VERSION_V3) {
    KEX_LOG(KEX_LOG_WARN, "SnmpSession_New", "Invalid version.");
    return nullptr;
  }
  if (msgType < 0 || msgType > SNMP_MSG_TYPE_MAX) {
    KEX_LOG(KEX_LOG_WARN, "SnmpSession_New", "Invalid msg type.");
    return nullptr;
  }
  if (community == nullptr || community->data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "SnmpSession_New", "Invalid community.");
    return nullptr;
  }
  if (peer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "SnmpSession_New", "Invalid argument.");
    return nullptr;
  }
  auto* session = static_cast<TSnmpSession*>(std::calloc(1, sizeof(TSnmpSession)));
  if (session == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "SnmpSession_New", "memory shortage.");
    return nullptr;
  }
  if (!TSnmpSession_Initialize(session, version, msgType, peer, community)) {
    KEX_LOG(KEX_LOG_ERROR, "SnmpSession_New", "TSnmpSession_Initialize");
    std::free(session);
    return nullptr;
  }
  return session;
}

void TSnmpSession_Delete(TSnmpSession* session) {
  if (session == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpSession_Delete", "Invalid argument.");
    return;
  }
  if (session->netsnmp != nullptr) TSnmpSession_CloseSession(session);
  TSnmpMibInfoList_MakeEmpty(&session->mibInfos);
  TGenericList_Finalize(&session->mibInfos);
  TSnmpOidList_MakeEmpty(&session->oids);
  if (session->community != nullptr) TString_Delete(session->community);
  if (session->peer != nullptr) TString_Delete(session->peer);
  std::free(session);
}

bool TSnmpSession_AppendOid(TSnmpSession* session, const TSnmpOid* oid) {
  if (session == nullptr || oid == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpSession_AppendOid", "Invalid argument.");
    return false;
  }
  TSnmpOid* copy = SnmpOid_NewCP(oid);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_AppendOid", "SnmpOid_New");
    return false;
  }
  if (TSnmpOidList_Append(&session->oids, copy) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_AppendOid", "TSnmpOidList_Append");
    TSnmpOid_Delete(copy);
    return false;
  }
  return true;
}

bool TSnmpSession_AppendOidSS(TSnmpSession* session, const char* text, int32_t length) {
  if (session == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpSession_AppendOidSS", "Invalid argument.");
    return false;
  }
  TSnmpOid* oid = SnmpOid_NewSS(text, length);
  if (oid == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_AppendOidSS", "SnmpOid_New");
    return false;
  }
  if (TSnmpOidList_Append(&session->oids, oid) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_AppendOidSS", "TSnmpOidList_Append");
    TSnmpOid_Delete(oid);
    return false;
  }
  return true;
}

bool TSnmpSession_AppendOidTS(TSnmpSession* session, const TString* text) {
  if (text == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpSession_AppendOidTS", "Invalid argument.");
    return false;
  }
  return TSnmpSession_AppendOidSS(session, text->data, text->length);
}

KEX_RESULT TSnmpSession_OpenSession(TSnmpSession* session) {
  if (session == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpSession_OpenSession", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (session->state != SNMP_SESSION_STAT_INIT) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_OpenSession", "Illegal state; [%s]",
            SnmpSessionState_Name(session->state));
    return KEX_E_ILLSTAT;
  }
  // An IPv6 literal needs the transport prefix and brackets, or Net-SNMP would read
  // its last group as a port.
  std::string peerName = session->peerType == KEX_NETADDR_IPV6
                             ? "udp6:[" + std::string(session->peer->data) + "]"
                             : std::string(session->peer->data);
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = NetSnmpVersion(session->version);
  settings.peername = peerName.data();
  settings.community = reinterpret_cast<u_char*>(session->community->data);
  settings.community_len = static_cast<size_t>(session->community->length);
  settings.retries = session->retries;
  settings.timeout = static_cast<long>(session->timeLimitMs) * 1000;
  settings.callback = SnmpSession_ResponseCallback;
  settings.callback_magic = session;
  session->netsnmp = snmp_sess_open(&settings);  // copies what it keeps
  if (session->netsnmp == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_OpenSession", "snmp_open");
    TSnmpSession_SetState(session, SNMP_SESSION_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  TSnmpSession_SetState(session, SNMP_SESSION_STAT_OPENED);
  return KEX_E_OK;
}

KEX_RESULT TSnmpSession_DoSendRequest(TSnmpSession* session) {
  netsnmp_pdu* pdu = SnmpPdu_New(session->msgType, &session->oids);
  int requestId = pdu != nullptr ? snmp_sess_send(session->netsnmp, pdu) : 0;
  if (requestId == 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_DoSendRequest", "snmp_send; ecode=[%d]", requestId);
    if (pdu != nullptr) snmp_free_pdu(pdu);
    session->result = SNMP_SESSION_ERROR_CODE_SENDFAIL;
    TSnmpSession_SetState(session, SNMP_SESSION_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  TSnmpSession_SetState(session, SNMP_SESSION_STAT_REQ_SENT);
  return KEX_E_OK;
}

KEX_RESULT TSnmpSession_SendRequest(TSnmpSession* session) {
  if (session == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpSession_SendRequest", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (session->state != SNMP_SESSION_STAT_OPENED) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_SendRequest", "Illegal stat; stat=[%s]",
            SnmpSessionState_Name(session->state));
    return KEX_E_ILLSTAT;
  }
  if (session->oids.count == 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_SendRequest", "OID list is empty.");
    TSnmpSession_SetState(session, SNMP_SESSION_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  return TSnmpSession_DoSendRequest(session);
}

KEX_RESULT TSnmpSession_RecvResponse(TSnmpSession* session) {
  if (session == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpSession_RecvResponse", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (session->state <= SNMP_SESSION_STAT_OPENED || session->netsnmp == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_RecvResponse", "Illegal state; [%s]",
            SnmpSessionState_Name(session->state));
    return KEX_E_ILLSTAT;
  }
  if (session->state == SNMP_SESSION_STAT_RSP_RECEIVED ||
      session->state == SNMP_SESSION_STAT_ERROR) {
    return KEX_E_OK;
  }
  TSnmpSession_SetState(session, SNMP_SESSION_STAT_RSP_RECEIVING);
  // Net-SNMP's sockets, tested with a zero time-out (a large set: the descriptor
  // may lie above FD_SETSIZE in a process with many sockets).
  netsnmp_large_fd_set fds;
  netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
  int numfds = 0;
  int block = 0;
  struct timeval timeout = {};
  snmp_sess_select_info2(session->netsnmp, &numfds, &fds, &timeout, &block);
  struct timeval zero = {};
  int count = netsnmp_large_fd_set_select(numfds, &fds, nullptr, nullptr, &zero);
  KEX_RESULT rc = KEX_E_WOULDBLOCK;
  if (count < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpSession_RecvResponse", "SnmpSession_Readable; count=[%d]",
            count);
    TSnmpSession_SetState(session, SNMP_SESSION_STAT_ERROR);
    rc = KEX_E_GENERIC;
  } else if (count == 0) {
    snmp_sess_timeout(session->netsnmp);  // retransmits, or reports the time-out
  } else {
    snmp_sess_read2(session->netsnmp, &fds);
  }
  netsnmp_large_fd_set_cleanup(&fds);
  if (rc == KEX_E_WOULDBLOCK && (session->state == SNMP_SESSION_STAT_RSP_RECEIVED ||
                                 session->state == SNMP_SESSION_STAT_ERROR)) {
    rc = KEX_E_OK;
  }
  return rc;
}

KEX_RESULT TSnmpSession_CloseSession(TSnmpSession* session) {
  if (session == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpSession_CloseSession", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (session->state >= SNMP_SESSION_STAT_CLOSED) return KEX_E_OK;
  void* netsnmp = session->netsnmp;
  session->netsnmp = nullptr;
  TSnmpSession_SetState(session, SNMP_SESSION_STAT_CLOSED);  // first: the callback then
  if (netsnmp != nullptr) snmp_sess_close(netsnmp);          // ignores what closing reports
  return KEX_E_OK;
}
