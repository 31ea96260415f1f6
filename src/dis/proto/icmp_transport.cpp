// ICMP transport over a socket of the peer layer: raw, or datagram when the
// process may not open raw ones. A datagram socket hands over the ICMP message
// alone; the transport puts an IPv4 header before it, so that replies are parsed
// alike from either.
#include "dis/proto/icmp_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_icmp.h"
#include "dis/base/peer_udp.h"

namespace {
constexpr int kIpv4HeaderSize = 20;
}  // namespace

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
  desc->datagramIdent = kexIcmpDatagramIdentPeer(sock);
  desc->openTime = kexGetTickCountPeer();
  TICMPCommDesc_SetState(desc, ICMP_COMMDESC_STAT_OPENED);
  return KEX_E_OK;
}

KEX_RESULT ICMPTransport_Send(TICMPCommDesc* desc, TICMPMessage* msg) {
  if (desc == nullptr || msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ICMPTransport_Send", "invalid argument.");
    return KEX_E_INVAL;
  }
  // The kernel writes a datagram socket's own identifier into its requests.
  const int32_t identifier = desc->datagramIdent >= 0 ? desc->datagramIdent : desc->id;
  msg->identifier = htons(static_cast<uint16_t>(identifier));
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
  if (desc->datagramIdent < 0) {
    int n = kexUdpRecvFromPeer(desc->sock, desc->recvBuf, ICMP_CB_BUF_SIZE, nullptr, nullptr);
    return n == KEX_E_IOSLEEP ? KEX_E_WOULDBLOCK : n;
  }
  int n = kexUdpRecvFromPeer(desc->sock, desc->recvBuf + kIpv4HeaderSize, ICMP_CB_BUF_SIZE - kIpv4HeaderSize,
                             nullptr, nullptr);
  if (n == KEX_E_IOSLEEP) return KEX_E_WOULDBLOCK;
  if (n < 0) return n;
  const int total = n + kIpv4HeaderSize;
  std::memset(desc->recvBuf, 0, kIpv4HeaderSize);
  desc->recvBuf[0] = 0x45;  // version 4, five words of header
  desc->recvBuf[2] = static_cast<uint8_t>(total >> 8);
  desc->recvBuf[3] = static_cast<uint8_t>(total);
  desc->recvBuf[9] = IPPROTO_ICMP;
  return total;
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
