// TNbnsMessage: one NetBIOS node status query to UDP port 137 of one host, as a
// small non-blocking state machine (open, bind, send, receive, parse). A query
// left unanswered for a second is sent again (twice), so one lost datagram on a
// lossy line does not lose the host's name.
#pragma once

#include <cstdint>

#include "dis/base/buffer.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"

enum TNbnsMessageStat : int32_t {
  NBNS_MESSAGE_STAT_CREATED = 0,
  NBNS_MESSAGE_STAT_OPENED = 1,
  NBNS_MESSAGE_STAT_NEED_BIND = 2,
  NBNS_MESSAGE_STAT_BINDING = 3,
  NBNS_MESSAGE_STAT_NEED_SEND = 4,
  NBNS_MESSAGE_STAT_NEED_RECV = 5,
  NBNS_MESSAGE_STAT_RECEIVING = 6,
  NBNS_MESSAGE_STAT_RECEIVED = 7,
  NBNS_MESSAGE_STAT_CLOSED = 8,
  NBNS_MESSAGE_STAT_TIMEOUT = 9,
  NBNS_MESSAGE_STAT_ERROR = 10,
};
// "NBNS_MESSAGE_STAT_CREATED" ... or "NBNS_MESSAGE_STAT_<Unknown>".
const char* NbnsMessageStat_Name(int32_t stat);

enum : int32_t {
  NBNS_TIME_LIMIT_MS = 5000,     // the whole query at most, from opening
  NBNS_RETRY_INTERVAL_MS = 1000, // wait for an answer before the request goes again
  NBNS_TRIES = 3,                // requests sent at most
  NBNS_RECV_SIZE = 1024,
};

struct TNbnsMessage {
  TNetAddr remoteAddr;
  TNetAddr localAddr;  // type 0 when there is none
  uint16_t localPort;
  int sock;  // -1 when none
  int32_t stat;
  TBuffer received;  // every datagram received, appended
  TString workgroup;
  TString hostName;
  uint8_t numberOfNames;
  int32_t timeLimit;  // ms from opening
  uint32_t openTime;
  uint16_t transactionId;  // of the last request sent
  // Every request sent carries its own id; an answer may carry any of them (a
  // late answer to the first request still counts).
  uint16_t sentIds[NBNS_TRIES];
  int32_t tries;           // requests sent so far
  int32_t retryInterval;   // ms to wait for an answer after each request
  uint32_t sendTime;       // clock value of the latest request
};

// remote must be IPv4 or IPv6 (else WARN "Invalid argument."); local may be null.
bool TNbnsMessage_Initialize(TNbnsMessage* msg, const TNetAddr* remote, const TNetAddr* local);
void TNbnsMessage_Finalize(TNbnsMessage* msg);
TNbnsMessage* NbnsMessage_New(const TNetAddr* remote, const TNetAddr* local);
// Closes the socket and frees everything the message holds, then the message.
void TNbnsMessage_Delete(TNbnsMessage* msg);

// The one state setter; logs the change at INFO.
void TNbnsMessage_SetState(TNbnsMessage* msg, int32_t stat);
// Closes the socket when one is open.
void TNbnsMessage_Close(TNbnsMessage* msg);

KEX_RESULT TNbnsMessage_Open(TNbnsMessage* msg);
KEX_RESULT TNbnsMessage_Bind(TNbnsMessage* msg);
KEX_RESULT TNbnsMessage_SendRequest(TNbnsMessage* msg);
// Only a datagram from the queried address that carries the transaction id of
// one of its requests counts as the answer; anything else is dropped unread.
// Unanswered for the retry interval: back to NEED_SEND while tries remain
// (KEX_E_WOULDBLOCK), else TIMEOUT.
KEX_RESULT TNbnsMessage_RecvResponse(TNbnsMessage* msg);
// Parses the received bytes from their start into the name count, workgroup and
// host name. KEX_E_OK or KEX_E_GENERIC.
KEX_RESULT TNbnsMessage_ParseMessage(TNbnsMessage* msg);

KEX_RESULT TNbnsMessage_GetRemoteAddr(const TNbnsMessage* msg, TNetAddr* destination);
const TString* TNbnsMessage_GetWorkGroup(const TNbnsMessage* msg);
const TString* TNbnsMessage_GetHostName(const TNbnsMessage* msg);
int32_t TNbnsMessage_GetNumberOfNames(const TNbnsMessage* msg);
