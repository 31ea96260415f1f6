// ARP transport: one request and its reply over a raw capture handle whose filter
// (installed by the first send) admits only the reply from the asked address.
#include "dis/proto/arp_transport.h"

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_rawlink.h"

namespace {

bool TimeLimitPassed(const TARPCommDesc* desc) {
  return kexGetTickCountPeer() - desc->openTime > desc->timeLimitMs;
}

}  // namespace

KEX_RESULT ARPTransport_Open(TARPCommDesc* desc, const char* deviceName) {
  if (desc == nullptr || deviceName == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ARPTransport_Open", "invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_HANDLE handle = kexArpOpenPeer(deviceName);
  if (handle == KEX_INVALID_HANDLE) {
    KEX_LOG(KEX_LOG_ERROR, "ARPTransport_Open", "kexArpOpenPeer");
    return KEX_E_NOMEM;
  }
  desc->handle = handle;
  desc->openTime = kexGetTickCountPeer();
  TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_OPENED);
  return KEX_E_OK;
}

KEX_RESULT ARPTransport_Send(TARPCommDesc* desc, const TARPMessage* msg) {
  if (desc == nullptr || msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ARPTransport_Send", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (desc->state != ARP_COMMDESC_STAT_OPENED) {
    KEX_LOG(KEX_LOG_ERROR, "ARPTransport_Send", "invalid state.");
    return KEX_E_ILLSTAT;
  }
  if (TimeLimitPassed(desc)) {
    TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_ERROR);
    return KEX_E_TIMEDOUT;
  }
  int length = TARPMessage_MakeDatagram(msg, desc->sendBuf, ARP_CB_BUF_SIZE);
  int written = length > 0 ? kexArpSendToPeer(desc->handle, desc->sendBuf, length) : -1;
  if (length <= 0 || written != length) {
    KEX_LOG(KEX_LOG_ERROR, "ARPTransport_Send", "kexArpSendToPeer: nwritten=[%d]", written);
    TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_REQ_SENT);
  return KEX_E_OK;
}

int ARPTransport_Recv(TARPCommDesc* desc, const uint8_t** frame) {
  if (desc == nullptr || frame == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ARPTransport_Recv", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (desc->state != ARP_COMMDESC_STAT_REQ_SENT) {
    KEX_LOG(KEX_LOG_ERROR, "ARPTransport_Recv", "invalid state.");
    return KEX_E_ILLSTAT;
  }
  if (TimeLimitPassed(desc)) {
    TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_ERROR);
    return KEX_E_TIMEDOUT;
  }
  int n = kexRawRecvPeer(desc->handle, desc->recvBuf, ARP_CB_BUF_SIZE);
  if (n == KEX_E_WOULDBLOCK || n == KEX_E_IOSLEEP) return n;
  if (n < 0) {
    KEX_LOG(KEX_LOG_ERROR, "ARPTransport_Recv", "kexRawRecvPeer");
    return KEX_E_GENERIC;
  }
  *frame = desc->recvBuf;
  TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_RSP_RECEIVED);
  return n;
}

KEX_RESULT ARPTransport_Close(TARPCommDesc* desc) {
  if (desc == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ARPTransport_Close", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (desc->handle != KEX_INVALID_HANDLE) {
    kexRawClosePeer(desc->handle);
    desc->handle = KEX_INVALID_HANDLE;
  }
  TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_CLOSED);
  return KEX_E_OK;
}
