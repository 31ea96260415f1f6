// TSsdpTxn: one SSDP search transaction, a request sent once and a listener
// that collects the answers for 15 seconds.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/proto/ssdp_listener.h"
#include "dis/proto/ssdp_request.h"

enum TSsdpTxnStat : int32_t {
  SSDP_TXN_STAT_INIT = 0,
  SSDP_TXN_STAT_SENDING = 1,
  SSDP_TXN_STAT_SENT = 2,
  SSDP_TXN_STAT_LISTENING = 3,
  SSDP_TXN_STAT_DONE = 4,
  SSDP_TXN_STAT_FAILED = 5,
};
const char* SsdpTxnStat_Name(int32_t stat);

typedef void (*TSsdpTxnHook)(TSsdpTxn* txn, TSsdpResponse* response, void* data);

struct TSsdpTxn {
  TSsdpRequest* request;
  TSsdpListener* listener;
  int32_t stat;
  TSsdpTxnHook hook;  // set by the engine
  void* hookData;
};

// destination: the group (239.255.255.250); local: the interface address.
TSsdpTxn* SsdpTxn_New(const TNetAddr* destination, const TNetAddr* local);
bool TSsdpTxn_Initialize(TSsdpTxn* txn, const TNetAddr* destination, const TNetAddr* local);
void TSsdpTxn_Delete(TSsdpTxn* txn);
void TSsdpTxn_SetState(TSsdpTxn* txn, int32_t stat);
// One step; KEX_E_WOULDBLOCK while going on, KEX_E_OK when done, -1 on failure.
KEX_RESULT TSsdpTxn_Execute(TSsdpTxn* txn);

// The listener hook a transaction installs: forwards to txn->hook (data is the txn).
void SsdpTxn_ResponseHook(TSsdpResponse* response, void* data);
