// Binding, group membership and the one-datagram-per-call receive of the SSDP
// listener.
#include "dis/proto/ssdp_listener.h"

#include <unistd.h>

#include <cstdlib>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_udp.h"
#include "dis/proto/ssdp_request.h"
#include "dis/proto/ssdp_txn.h"

namespace {

bool IsIpAddr(const TNetAddr* addr) {
  return addr != nullptr && (addr->type == KEX_NETADDR_IPV4 || addr->type == KEX_NETADDR_IPV6);
}

}  // namespace

TSsdpListener* SsdpListener_New() {
  auto* listener = static_cast<TSsdpListener*>(calloc(1, sizeof(TSsdpListener)));
  if (listener == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "SsdpListener_New", "memory shortage.");
    return nullptr;
  }
  listener->sock = -1;
  listener->earlySock = -1;
  listener->duration = SSDP_LISTEN_DURATION_MS;
  return listener;
}

void TSsdpListener_Delete(TSsdpListener* listener) {
  if (listener == nullptr) return;
  TSsdpListener_StopListen(listener);
  free(listener);
}

KEX_RESULT TSsdpListener_StartBind(TSsdpListener* listener, const TNetAddr* local, const TNetAddr* multicast,
                                   uint16_t port) {
  if (listener == nullptr) return KEX_E_INVAL;
  if (!IsIpAddr(local)) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpListener_StartBind", "Invalid local address.");
    return KEX_E_INVAL;
  }
  if (!IsIpAddr(multicast)) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpListener_StartBind", "Invalid multicast address.");
    return KEX_E_INVAL;
  }
  const int on = 1;
  if (kexUdpSetOptionPeer(listener->sock, KEX_UDP_OP_REUSEADDR, &on) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpListener_StartBind", "kexUdpSetOptionPeer");
    return KEX_E_GENERIC;
  }
  int rc = kexUdpBindPeer(listener->sock, local, port);
  if (rc != 0 && rc != KEX_E_IOSLEEP) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpListener_StartBind", "kexUdpBindPeer  bindport=[%d]", port);
    return rc;
  }
  if (kexUdpSetOptionPeer(listener->sock, KEX_UDP_OP_ADD_MEMBERSHIP, local) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpListener_StartBind", "kexUdpSetOptionPeer");
    return KEX_E_GENERIC;
  }
  return rc;
}

KEX_RESULT TSsdpListener_StartListen(TSsdpListener* listener, const TNetAddr* local, const TNetAddr* multicast,
                                     uint16_t port, TSsdpRequest* request, TSsdpTxn* txn) {
  if (listener == nullptr) return KEX_E_INVAL;
  int sock = kexUdpOpenPeer(KEX_NETADDR_IPV4);
  if (sock < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpListener_StartListen", "kexUdpOpenPeer");
    listener->stat = SSDP_LISTEN_STAT_FAILED;
    return KEX_E_GENERIC;
  }
  listener->sock = sock;
  KEX_RESULT rc = TSsdpListener_StartBind(listener, local, multicast, port);
  if (rc != 0 && rc != KEX_E_IOSLEEP) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpListener_StartListen", "TSsdpListener_StartBind");
    close(listener->sock);
    listener->sock = -1;
    listener->stat = SSDP_LISTEN_STAT_FAILED;
    return rc;
  }
  listener->stat = rc == 0 ? SSDP_LISTEN_STAT_LISTENING : SSDP_LISTEN_STAT_BINDING;
  listener->hook = SsdpTxn_ResponseHook;
  listener->hookData = txn;
  listener->earlySock = request != nullptr ? request->sock : -1;
  listener->startTime = kexGetTickCountPeer();
  return KEX_E_OK;
}

KEX_RESULT TSsdpListener_Listen(TSsdpListener* listener) {
  if (listener == nullptr) return KEX_E_INVAL;
  switch (listener->stat) {
    case SSDP_LISTEN_STAT_NONE:
      KEX_LOG(KEX_LOG_ERROR, "TSsdpListener_Listen", "Need to call TSsdpListener_StartListen");
      return KEX_E_ILLSTAT;
    case SSDP_LISTEN_STAT_BINDING:
      listener->stat = SSDP_LISTEN_STAT_LISTENING;
      return KEX_E_WOULDBLOCK;
    case SSDP_LISTEN_STAT_LISTENING:
      break;
    case SSDP_LISTEN_STAT_FINISHED:
      return KEX_E_OK;
    default:
      return KEX_E_GENERIC;
  }
  uint8_t datagram[SSDP_RECV_SIZE];
  TNetAddr sender{};
  uint16_t senderPort = 0;
  int n = kexUdpRecvFromPeer(listener->sock, datagram, sizeof datagram, &sender, &senderPort);
  if (n == KEX_E_IOSLEEP && listener->earlySock >= 0)
    n = kexUdpRecvFromPeer(listener->earlySock, datagram, sizeof datagram, &sender, &senderPort);
  if (n >= 0 && listener->hook != nullptr) {
    TSsdpResponse response{};
    TSsdpResponse_Initialize(&response, datagram, static_cast<size_t>(n), senderPort, &sender);
    listener->hook(&response, listener->hookData);
    TSsdpResponse_Finalize(&response);
  }
  if (static_cast<int32_t>(kexGetTickCountPeer() - listener->startTime) > listener->duration) {
    listener->stat = SSDP_LISTEN_STAT_FINISHED;
    return KEX_E_OK;
  }
  return KEX_E_WOULDBLOCK;
}

void TSsdpListener_StopListen(TSsdpListener* listener) {
  if (listener == nullptr) return;
  if (listener->sock >= 0) close(listener->sock);
  listener->sock = -1;
  listener->hook = nullptr;
  listener->hookData = nullptr;
  listener->earlySock = -1;  // the request's, closed by the request
}
