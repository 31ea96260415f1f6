// ICMP transport over a raw socket of the peer layer.
#include "dis/proto/icmp_transport.h"

#include <arpa/inet.h>
#include <unistd.h>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_icmp.h"
#include "dis/base/peer_udp.h"

KEX_RESULT ICMPTransport_Open(TICMPCommDesc* desc) {
  if (desc == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ICMPTransport_Open", "invalid argument.");
    return KEX_E_INVAL;
  }
  int sock = kexIcmpOpenPeer(desc->peer.type);
  if (sock < 0) {
    KEX_LOG(KEX_LOG_ERROR, "ICMPTransport_Open", "kexIcmpOpenPeer");
    return KEX_E_GENERIC;
  }
  if (kexIcmpSetOptionPeer(sock, desc->ttl) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "ICMPTransport_Open", "kexIcmpSetOptionPeer");
    close(sock);
    return KEX_E_GENERIC;
  }
  desc->sock = sock;
  desc->openTime = kexGetTickCountPeer();
  TICMPCommDesc_SetState(desc, ICMP_COMMDESC_STAT_OPENED);
  return KEX_E_OK;
}

KEX_RESULT ICMPTransport_Send(TICMPCommDesc* desc, TICMPMessage* msg) {
  if (desc == nullptr || msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ICMPTransport_Send", "invalid argument.");
    return KEX_E_INVAL;
  }
  msg->identifier = htons(static_cast<uint16_t>(desc->id));
  int length = TICMPMessage_MakeDatagram(msg, desc->sendBuf, ICMP_CB_BUF_SIZE);
  if (length < 0) {
    KEX_LOG(KEX_LOG_ERROR, "ICMPTransport_Send", "TICMPMessage_MakeDatagram");
    return KEX_E_GENERIC;
  }
  int written = kexIcmpSendToPeer(desc->sock, desc->sendBuf, length, &desc->peer);
  if (written == KEX_E_IOSLEEP) {
    KEX_LOG(KEX_LOG_INFO, "ICMPTransport_Send", "kexIcmpSendToPeer returns [%d]", written);
  } else if (written != length) {
    KEX_LOG(KEX_LOG_ERROR, "ICMPTransport_Send", "kexIcmpSendToPeer: nwritten=[%d]", written);
    return KEX_E_GENERIC;
  }
  TICMPCommDesc_SetState(desc, ICMP_COMMDESC_STAT_REQ_SENT);
  return KEX_E_OK;
}

int ICMPTransport_Recv(TICMPCommDesc* desc) {
  if (desc == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ICMPTransport_Recv", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (kexGetTickCountPeer() - desc->openTime > desc->timeLimitMs) return KEX_E_TIMEDOUT;
  int n = kexUdpRecvFromPeer(desc->sock, desc->recvBuf, ICMP_CB_BUF_SIZE, nullptr, nullptr);
  if (n == KEX_E_IOSLEEP) return KEX_E_WOULDBLOCK;
  return n;
}

KEX_RESULT ICMPTransport_Close(TICMPCommDesc* desc) {
  if (desc == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ICMPTransport_Close", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (desc->sock >= 0) close(desc->sock);
  desc->sock = -1;
  TICMPCommDesc_SetState(desc, ICMP_COMMDESC_STAT_CLOSED);
  return KEX_E_OK;
}
