// The ARP message record and its frame layout: Ethernet header (14 bytes) then
// the ARP body for Ethernet/IPv4 (28 bytes).
#include "dis/proto/arp_message.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/byte_reader.h"
#include "dis/base/byte_writer.h"
#include "dis/base/kex_log.h"

namespace {

constexpr int kEthHeaderSize = 14;
constexpr uint16_t kEtherTypeArp = 0x0806;
constexpr uint16_t kArpHwEthernet = 1;
constexpr uint16_t kArpProtoIpv4 = 0x0800;

void SetIpv4(TNetAddr* addr, const uint8_t* bytes4) {
  std::memset(addr, 0, sizeof *addr);
  addr->type = 4;
  std::memcpy(addr->address, bytes4, 4);
}

}  // namespace

TARPMessage* ARPMessage_New() {
  auto* msg = static_cast<TARPMessage*>(std::calloc(1, sizeof(TARPMessage)));
  if (msg == nullptr) KEX_LOG(KEX_LOG_FATAL, "ARPMessage_New", "memory shortage.");
  return msg;
}

TARPMessage* ARPMessage_NewCP(const TARPMessage* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ARPMessage_NewCP", "invalid argument.");
    return nullptr;
  }
  TARPMessage* msg = ARPMessage_New();
  if (msg != nullptr) *msg = *src;
  return msg;
}

void TARPMessage_Delete(TARPMessage* msg) {
  if (msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TARPMessage_Delete", "invalid argument.");
    return;
  }
  std::free(msg);
}

KEX_RESULT TARPMessage_SetSrcIpAddr(TARPMessage* msg, const TNetAddr* addr) {
  if (msg == nullptr || addr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TARPMessage_SetSrcIpAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  msg->srcIp = *addr;
  return KEX_E_OK;
}

KEX_RESULT TARPMessage_SetDstIpAddr(TARPMessage* msg, const TNetAddr* addr) {
  if (msg == nullptr || addr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TARPMessage_SetDstIpAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  msg->dstIp = *addr;
  return KEX_E_OK;
}

KEX_RESULT TAPRMessage_SetSrcMacAddr(TARPMessage* msg, const uint8_t* mac6) {
  if (msg == nullptr || mac6 == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TAPRMessage_SetSrcMacAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(msg->srcMac, mac6, 6);
  return KEX_E_OK;
}

KEX_RESULT TARPMessage_SetDstMacAddr(TARPMessage* msg, const uint8_t* mac6) {
  if (msg == nullptr || mac6 == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TARPMessage_SetDstMacAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(msg->dstMac, mac6, 6);
  return KEX_E_OK;
}

KEX_RESULT TARPMessage_GetSrcIpAddr(TARPMessage* msg, TNetAddr** out) {
  if (msg == nullptr || out == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TARPMessage_GetSrcIpAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  *out = &msg->srcIp;
  return KEX_E_OK;
}

KEX_RESULT TARPMessage_GetSrcMacAddr(TARPMessage* msg, uint8_t** out) {
  if (msg == nullptr || out == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TARPMessage_GetSrcMacAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  *out = msg->srcMac;
  return KEX_E_OK;
}

KEX_RESULT TARPMessage_ParseMessage(TARPMessage* msg, const uint8_t* frame, int length) {
  if (msg == nullptr || frame == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "TARPMessage_ParseMessage", "invalid argument.");
    return KEX_E_INVAL;
  }
  KexByteReader in(frame, static_cast<size_t>(length));
  if (!in.HasAt(0, ARP_DATAGRAM_SIZE)) {
    KEX_LOG(KEX_LOG_ERROR, "TARPMessage_ParseMessage", "in_buf is too small.");
    return KEX_E_GENERIC;
  }
  uint16_t op = 0;
  uint8_t senderIp[4];
  uint8_t targetIp[4];
  in.U16BeAt(20, &op);
  in.BytesAt(22, msg->srcMac, 6);
  in.BytesAt(28, senderIp, 4);
  in.BytesAt(32, msg->dstMac, 6);
  in.BytesAt(38, targetIp, 4);
  msg->operation = op;
  SetIpv4(&msg->srcIp, senderIp);
  SetIpv4(&msg->dstIp, targetIp);
  return KEX_E_OK;
}

int TARPMessage_MakeDatagram(const TARPMessage* msg, uint8_t* buf, int buflen) {
  if (msg == nullptr || buf == nullptr || buflen < 0) {
    KEX_LOG(KEX_LOG_WARN, "TARPMessage_MakeDatagram", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (msg->srcIp.type != 4 || msg->dstIp.type != 4) {
    KEX_LOG(KEX_LOG_ERROR, "TARPMessage_MakeDatagram",
            "IP address type is invalid. Supported IPv4 only.");
    return KEX_E_GENERIC;
  }
  if (buflen < kEthHeaderSize) {
    KEX_LOG(KEX_LOG_ERROR, "TARPMessage_MakeDatagram",
            "in_buflen too small. failed to write ethernet frame. in_buflen=%d", buflen);
    return KEX_E_GENERIC;
  }
  if (buflen < ARP_DATAGRAM_SIZE) {
    KEX_LOG(KEX_LOG_ERROR, "TARPMessage_MakeDatagram",
            "in_buflen too small. failed to write ARP header. in_buflen=%d", buflen);
    return KEX_E_GENERIC;
  }
  KexByteWriter out(buf, static_cast<size_t>(buflen));
  out.Bytes(msg->dstMac, 6);
  out.Bytes(msg->srcMac, 6);
  out.U16Be(kEtherTypeArp);
  out.U16Be(kArpHwEthernet);
  out.U16Be(kArpProtoIpv4);
  out.U8(6);
  out.U8(4);
  out.U16Be(static_cast<uint16_t>(msg->operation));
  out.Bytes(msg->srcMac, 6);
  out.Bytes(msg->srcIp.address, 4);
  out.Zeros(6);  // target hardware address: unknown, that is what is asked
  out.Bytes(msg->dstIp.address, 4);
  return out.Ok() ? static_cast<int>(out.Size()) : KEX_E_GENERIC;
}
