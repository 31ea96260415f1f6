// TSsdpListener: the receiving half of an SSDP search. It binds the port the
// request was sent from (shared through address reuse), joins the SSDP group on
// the interface and, for 15 seconds, takes at most one datagram per call.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/proto/ssdp_response.h"

enum TSsdpListenStat : int32_t {
  SSDP_LISTEN_STAT_NONE = 0,
  SSDP_LISTEN_STAT_BINDING = 1,
  SSDP_LISTEN_STAT_LISTENING = 2,
  SSDP_LISTEN_STAT_FINISHED = 3,
  SSDP_LISTEN_STAT_FAILED = 4,
};

enum : int32_t { SSDP_LISTEN_DURATION_MS = 15000, SSDP_RECV_SIZE = 2048 };

// Called for every datagram with the response built from it (valid during the call).
typedef void (*TSsdpResponseHook)(TSsdpResponse* response, void* data);

struct TSsdpRequest;
struct TSsdpTxn;

struct TSsdpListener {
  int32_t stat;
  int sock;
  uint32_t startTime;
  int32_t duration;
  TSsdpResponseHook hook;
  void* hookData;
  // The request's socket, bound to the same port: answers that arrived before
  // the listener was bound wait there and are read when the listener has none.
  int earlySock;
};

TSsdpListener* SsdpListener_New();
void TSsdpListener_Delete(TSsdpListener* listener);

KEX_RESULT TSsdpListener_StartBind(TSsdpListener* listener, const TNetAddr* local, const TNetAddr* multicast,
                                   uint16_t port);
// Opens the socket, binds and joins; hooks the transaction's responses.
KEX_RESULT TSsdpListener_StartListen(TSsdpListener* listener, const TNetAddr* local, const TNetAddr* multicast,
                                     uint16_t port, TSsdpRequest* request, TSsdpTxn* txn);
// One receive: KEX_E_WOULDBLOCK while the window lasts, KEX_E_OK when it ended.
KEX_RESULT TSsdpListener_Listen(TSsdpListener* listener);
void TSsdpListener_StopListen(TSsdpListener* listener);
