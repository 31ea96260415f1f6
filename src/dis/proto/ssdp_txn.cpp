// The SSDP transaction steps: send the search, start listening on the port it
// left from, listen until the window ends.
#include "dis/proto/ssdp_txn.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

const char* const kTxnStatNames[] = {
    "SSDP_TXN_STAT_INIT", "SSDP_TXN_STAT_SENDING", "SSDP_TXN_STAT_SENT",
    "SSDP_TXN_STAT_LISTENING", "SSDP_TXN_STAT_DONE", "SSDP_TXN_STAT_FAILED",
};

}  // namespace

const char* SsdpTxnStat_Name(int32_t stat) {
  if (stat < 0 || stat > SSDP_TXN_STAT_FAILED) return "SSDP_TXN_STAT_<Unknown>";
  return kTxnStatNames[stat];
}

void SsdpTxn_ResponseHook(TSsdpResponse* response, void* data) {
  auto* txn = static_cast<TSsdpTxn*>(data);
  if (txn != nullptr && txn->hook != nullptr) txn->hook(txn, response, txn->hookData);
}

bool TSsdpTxn_Initialize(TSsdpTxn* txn, const TNetAddr* destination, const TNetAddr* local) {
  if (txn == nullptr) return false;
  *txn = TSsdpTxn{};
  txn->request = SsdpRequest_New(destination, local);
  if (txn->request == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpTxn_Initialize", "SsdpRequest_New");
    return false;
  }
  txn->listener = SsdpListener_New();
  if (txn->listener == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpTxn_Initialize", "SsdpListener_New");
    TSsdpRequest_Delete(txn->request);
    txn->request = nullptr;
    return false;
  }
  return true;
}

TSsdpTxn* SsdpTxn_New(const TNetAddr* destination, const TNetAddr* local) {
  auto* txn = static_cast<TSsdpTxn*>(calloc(1, sizeof(TSsdpTxn)));
  if (txn == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "SsdpTxn_New", "memory shortage.");
    return nullptr;
  }
  if (!TSsdpTxn_Initialize(txn, destination, local)) {
    free(txn);
    return nullptr;
  }
  return txn;
}

void TSsdpTxn_Delete(TSsdpTxn* txn) {
  if (txn == nullptr) return;
  TSsdpListener_Delete(txn->listener);  // stops listening and closes its socket
  TSsdpRequest_Delete(txn->request);
  free(txn);
}

void TSsdpTxn_SetState(TSsdpTxn* txn, int32_t stat) {
  if (txn->stat != stat)
    KEX_LOG(KEX_LOG_INFO, "TSsdpTxn_SetState", "SSDP transaction state changed; [%s]->[%s]",
            SsdpTxnStat_Name(txn->stat), SsdpTxnStat_Name(stat));
  txn->stat = stat;
}

KEX_RESULT TSsdpTxn_Execute(TSsdpTxn* txn) {
  if (txn == nullptr) return KEX_E_INVAL;
  switch (txn->stat) {
    case SSDP_TXN_STAT_INIT:
    case SSDP_TXN_STAT_SENDING: {
      KEX_RESULT rc = TSsdpRequest_Send(txn->request);
      if (rc == KEX_E_OK) {
        TSsdpTxn_SetState(txn, SSDP_TXN_STAT_SENT);
        return KEX_E_WOULDBLOCK;
      }
      if (rc == KEX_E_WOULDBLOCK || rc == KEX_E_IOSLEEP) {
        TSsdpTxn_SetState(txn, SSDP_TXN_STAT_SENDING);
        return KEX_E_WOULDBLOCK;
      }
      KEX_LOG(KEX_LOG_ERROR, "TSsdpTxn_Execute", "TSsdpRequest_Send");
      TSsdpTxn_SetState(txn, SSDP_TXN_STAT_FAILED);
      return KEX_E_GENERIC;
    }
    case SSDP_TXN_STAT_SENT: {
      TSsdpRequest* request = txn->request;
      KEX_RESULT rc = TSsdpListener_StartListen(txn->listener, &request->localAddr, &request->destination,
                                                static_cast<uint16_t>(request->localPort), request, txn);
      if (rc == KEX_E_OK) {
        TSsdpTxn_SetState(txn, SSDP_TXN_STAT_LISTENING);
        return KEX_E_WOULDBLOCK;
      }
      if (rc == KEX_E_WOULDBLOCK || rc == KEX_E_IOSLEEP) return KEX_E_WOULDBLOCK;
      KEX_LOG(KEX_LOG_ERROR, "TSsdpTxn_Execute", "TSsdpListener_StartListen");
      TSsdpTxn_SetState(txn, SSDP_TXN_STAT_FAILED);
      return KEX_E_GENERIC;
    }
    case SSDP_TXN_STAT_LISTENING: {
      KEX_RESULT rc = TSsdpListener_Listen(txn->listener);
      if (rc == KEX_E_OK) {
        TSsdpListener_StopListen(txn->listener);
        TSsdpTxn_SetState(txn, SSDP_TXN_STAT_DONE);
        return KEX_E_OK;
      }
      if (rc == KEX_E_WOULDBLOCK) return KEX_E_WOULDBLOCK;
      KEX_LOG(KEX_LOG_ERROR, "TSsdpTxn_Execute", "TSsdpListener_Listen");
      TSsdpTxn_SetState(txn, SSDP_TXN_STAT_FAILED);
      return KEX_E_GENERIC;
    }
    case SSDP_TXN_STAT_DONE:
      return KEX_E_OK;
    default:
      return KEX_E_GENERIC;
  }
}
