// Socket set-up and sending of the M-SEARCH datagram.
#include "dis/proto/ssdp_request.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "dis/base/kex_log.h"
#include "dis/base/peer_udp.h"

namespace {

bool IsIpAddr(const TNetAddr* addr) {
  return addr != nullptr && (addr->type == KEX_NETADDR_IPV4 || addr->type == KEX_NETADDR_IPV6);
}

int32_t LocalPortOf(int sock) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return -1;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return -1;
}

}  // namespace

bool TSsdpRequest_Initialize(TSsdpRequest* request, const TNetAddr* destination, const TNetAddr* local) {
  if (request == nullptr || !IsIpAddr(destination)) {
    KEX_LOG(KEX_LOG_WARN, "TSsdpRequest_Initialize", "Invalid argument.");
    return false;
  }
  *request = TSsdpRequest{};
  request->destination = *destination;
  if (IsIpAddr(local)) request->localAddr = *local;
  request->sock = -1;
  request->localPort = -1;
  TSsdpSearch* search = SsdpSearch_New(destination);
  if (search == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpRequest_Initialize", "Failed to create SSDP message.");
    return false;
  }
  request->message = &search->base;
  return true;
}

TSsdpRequest* SsdpRequest_New(const TNetAddr* destination, const TNetAddr* local) {
  auto* request = static_cast<TSsdpRequest*>(calloc(1, sizeof(TSsdpRequest)));
  if (request == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "SsdpRequest_New", "memory shortage.");
    return nullptr;
  }
  if (!TSsdpRequest_Initialize(request, destination, local)) {
    free(request);
    return nullptr;
  }
  return request;
}

void TSsdpRequest_Finalize(TSsdpRequest* request) {
  if (request == nullptr) return;
  if (request->sock >= 0) close(request->sock);
  request->sock = -1;
  TSsdpMessage_Release(request->message);
  request->message = nullptr;
}

void TSsdpRequest_Delete(TSsdpRequest* request) {
  if (request == nullptr) return;
  TSsdpRequest_Finalize(request);
  free(request);
}

KEX_RESULT TSsdpRequest_CreateSocket(TSsdpRequest* request) {
  if (request == nullptr) return KEX_E_INVAL;
  int sock = kexUdpOpenPeer(KEX_NETADDR_IPV4);
  if (sock < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpRequest_CreateSocket", "kexUdpOpenPeer");
    return KEX_E_GENERIC;
  }
  const int on = 1;
  if (kexUdpSetOptionPeer(sock, KEX_UDP_OP_REUSEADDR, &on) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpRequest_CreateSocket", "kexUdpSetOptionPeer");
    close(sock);
    return KEX_E_GENERIC;
  }
  if (IsIpAddr(&request->localAddr)) {
    if (kexUdpSetOptionPeer(sock, KEX_UDP_OP_MULTICAST_IF, &request->localAddr) != 0) {
      KEX_LOG(KEX_LOG_ERROR, "TSsdpRequest_CreateSocket", "kexUdpSetOptionPeer");
      close(sock);
      return KEX_E_GENERIC;
    }
  } else {
    KEX_LOG(KEX_LOG_INFO, "TSsdpRequest_CreateSocket", "Not set KEX_UDP_OP_MULTICAST_IF.");
  }
  request->sock = sock;
  return KEX_E_OK;
}

KEX_RESULT TSsdpRequest_Request(TSsdpRequest* request) {
  if (request == nullptr) return KEX_E_INVAL;
  TString* text = TSsdpMessage_MakeString(request->message);
  if (text == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpRequest_Request", "TSsdpMessage_MakeString");
    return KEX_E_GENERIC;
  }
  int sent = kexUdpSendToPeer(request->sock, text->data, text->length, &request->destination, SSDP_PORT);
  const int32_t length = text->length;
  TString_Delete(text);
  if (sent == length) {
    request->localPort = LocalPortOf(request->sock);
    return KEX_E_OK;
  }
  if (sent == KEX_E_IOSLEEP) return KEX_E_WOULDBLOCK;
  KEX_LOG(KEX_LOG_ERROR, "TSsdpRequest_Request", "kexUdpSendToPeer; nwritten=[%d]", sent);
  return KEX_E_GENERIC;
}

KEX_RESULT TSsdpRequest_Send(TSsdpRequest* request) {
  if (request == nullptr) return KEX_E_INVAL;
  switch (request->sendStat) {
    case SSDP_SEND_STAT_NONE: {
      KEX_RESULT rc = TSsdpRequest_CreateSocket(request);
      if (rc != KEX_E_OK) {
        KEX_LOG(KEX_LOG_ERROR, "TSsdpRequest_Send", "TSsdpRequest_CreateSocket");
        request->sendStat = SSDP_SEND_STAT_FAILED;
        return rc;
      }
      request->sendStat = SSDP_SEND_STAT_READY;
      return KEX_E_WOULDBLOCK;
    }
    case SSDP_SEND_STAT_READY: {
      KEX_RESULT rc = TSsdpRequest_Request(request);
      if (rc == KEX_E_OK) request->sendStat = SSDP_SEND_STAT_SENT;
      return rc;
    }
    case SSDP_SEND_STAT_SENT:
      return KEX_E_OK;
    default:
      return KEX_E_ILLSTAT;
  }
}
