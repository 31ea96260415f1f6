// TSsdpRequest: the sending half of an SSDP search, one M-SEARCH datagram to
// port 1900 of the destination, from a socket with address reuse whose
// multicast traffic leaves through the chosen interface.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/proto/ssdp_search.h"

enum TSsdpSendStat : int32_t {
  SSDP_SEND_STAT_NONE = 0,   // no socket
  SSDP_SEND_STAT_READY = 1,  // socket ready
  SSDP_SEND_STAT_SENT = 2,
  SSDP_SEND_STAT_FAILED = 3,
};

struct TSsdpRequest {
  TSsdpMessage* message;
  TNetAddr localAddr;  // type 0: the system's default interface
  TNetAddr destination;
  int32_t sendStat;
  int sock;
  int32_t localPort;  // -1 until sent
};

bool TSsdpRequest_Initialize(TSsdpRequest* request, const TNetAddr* destination, const TNetAddr* local);
TSsdpRequest* SsdpRequest_New(const TNetAddr* destination, const TNetAddr* local);
void TSsdpRequest_Finalize(TSsdpRequest* request);
void TSsdpRequest_Delete(TSsdpRequest* request);

KEX_RESULT TSsdpRequest_CreateSocket(TSsdpRequest* request);
// Sends the whole text; 0, KEX_E_WOULDBLOCK, or -1.
KEX_RESULT TSsdpRequest_Request(TSsdpRequest* request);
// One step: create the socket, then send. KEX_E_OK once sent.
KEX_RESULT TSsdpRequest_Send(TSsdpRequest* request);
