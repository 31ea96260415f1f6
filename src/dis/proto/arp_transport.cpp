// ARP transport: requests go out through one listener per control block, whose
// filter (installed by the first send) admits every ARP reply to the asking
// address; replies are matched to the waiting descriptors by their sender.
#include "dis/proto/arp_transport.h"

#include <cstring>

#include "dis/base/byte_reader.h"
#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_rawlink.h"

namespace {

enum : int32_t { kPumpBatch = 64 };  // frames read per pump at most (the listener's queue)

const TARPLinkOps kChannelLink = {kexArpRepliesOpenPeer, kexArpSendToPeer, kexRawRecvPeer, kexRawClosePeer};
const TARPLinkOps* g_link = &kChannelLink;

bool TimeLimitPassed(const TARPCommDesc* desc) {
  return kexGetTickCountPeer() - desc->openTime > desc->timeLimitMs;
}

bool SameDevice(const TARPCB* cb, const char* deviceName) {
  return std::strncmp(cb->listenerDevice, deviceName, sizeof cb->listenerDevice) == 0;
}

}  // namespace

void ARPTransport_SetLinkForTest(const TARPLinkOps* ops) { g_link = ops != nullptr ? ops : &kChannelLink; }

bool ARPTransport_CanOpen(const TARPCB* cb, const char* deviceName) {
  if (cb == nullptr || deviceName == nullptr) return false;
  return cb->listener == KEX_INVALID_HANDLE || SameDevice(cb, deviceName);
}

KEX_RESULT ARPTransport_Open(TARPCommDesc* desc, const char* deviceName) {
  if (desc == nullptr || deviceName == nullptr || desc->cb == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ARPTransport_Open", "invalid argument.");
    return KEX_E_INVAL;
  }
  TARPCB* cb = desc->cb;
  if (cb->listener == KEX_INVALID_HANDLE) {
    if (std::strlen(deviceName) >= sizeof cb->listenerDevice) {
      KEX_LOG(KEX_LOG_ERROR, "ARPTransport_Open", "device name too long.");
      return KEX_E_NOMEM;
    }
    KEX_HANDLE handle = g_link->open(deviceName);
    if (handle == KEX_INVALID_HANDLE) {
      KEX_LOG(KEX_LOG_ERROR, "ARPTransport_Open", "kexArpOpenPeer");
      return KEX_E_NOMEM;
    }
    cb->listener = handle;
    cb->listenerUsers = 0;
    std::strncpy(cb->listenerDevice, deviceName, sizeof cb->listenerDevice - 1);
    cb->listenerDevice[sizeof cb->listenerDevice - 1] = '\0';
  } else if (!SameDevice(cb, deviceName)) {
    return KEX_E_WOULDBLOCK;
  }
  cb->listenerUsers++;
  desc->handle = cb->listener;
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
  // A retry waits for its turn as long as it takes; only a first request can be too late.
  if (desc->tries == 0 && TimeLimitPassed(desc)) {
    TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_ERROR);
    return KEX_E_TIMEDOUT;
  }
  int length = TARPMessage_MakeDatagram(msg, desc->sendBuf, ARP_CB_BUF_SIZE);
  int written = length > 0 ? g_link->send(desc->handle, desc->sendBuf, length) : -1;
  if (length <= 0 || written != length) {
    KEX_LOG(KEX_LOG_ERROR, "ARPTransport_Send", "kexArpSendToPeer: nwritten=[%d]", written);
    TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  std::memcpy(desc->targetIp, msg->dstIp.address, 4);
  desc->openTime = kexGetTickCountPeer();  // the wait counts from the latest request
  desc->tries++;
  TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_REQ_SENT);
  return KEX_E_OK;
}

bool ARPTransport_Expired(const TARPCommDesc* desc) {
  return desc != nullptr && desc->state == ARP_COMMDESC_STAT_REQ_SENT && desc->recvLen == 0 &&
         TimeLimitPassed(desc);
}

void ARPTransport_Rearm(TARPCommDesc* desc) {
  if (desc == nullptr || desc->state != ARP_COMMDESC_STAT_REQ_SENT) return;
  desc->openTime = kexGetTickCountPeer();
  TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_OPENED);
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
  if (desc->recvLen > 0) {  // a reply that came in time wins over the clock
    *frame = desc->recvBuf;
    TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_RSP_RECEIVED);
    return desc->recvLen;
  }
  if (TimeLimitPassed(desc)) {
    TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_ERROR);
    return KEX_E_TIMEDOUT;
  }
  return KEX_E_WOULDBLOCK;
}

KEX_RESULT ARPTransport_Close(TARPCommDesc* desc) {
  if (desc == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "ARPTransport_Close", "invalid argument.");
    return KEX_E_INVAL;
  }
  TARPCB* cb = desc->cb;
  if (desc->handle != KEX_INVALID_HANDLE && cb != nullptr && desc->handle == cb->listener) {
    if (--cb->listenerUsers <= 0) {
      g_link->close(cb->listener);
      cb->listener = KEX_INVALID_HANDLE;
      cb->listenerUsers = 0;
      cb->listenerDevice[0] = '\0';
    }
  }
  desc->handle = KEX_INVALID_HANDLE;
  TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_CLOSED);
  return KEX_E_OK;
}

int32_t ARPTransport_PumpReplies(TARPCB* cb) {
  if (cb == nullptr || cb->listener == KEX_INVALID_HANDLE) return 0;
  int32_t answered = 0;
  for (int32_t i = 0; i < kPumpBatch; ++i) {
    uint8_t frame[ARP_CB_BUF_SIZE];
    int n = g_link->recv(cb->listener, frame, sizeof frame);
    if (n == KEX_E_WOULDBLOCK || n == KEX_E_IOSLEEP) break;
    if (n < 0) {
      KEX_LOG(KEX_LOG_ERROR, "ARPTransport_PumpReplies", "kexRawRecvPeer");
      break;
    }
    KexByteReader in(frame, static_cast<size_t>(n));
    uint16_t etherType = 0, operation = 0;
    const uint8_t* sender = nullptr;
    if (n < ARP_DATAGRAM_SIZE || !in.U16BeAt(12, &etherType) || etherType != 0x0806 ||
        !in.U16BeAt(20, &operation) || operation != ARP_OP_REPLY || !in.ViewAt(28, 4, &sender))
      continue;  // not a reply: nothing waits for it
    for (TARPCommDesc& desc : cb->descs) {
      if (!desc.inUse || desc.state != ARP_COMMDESC_STAT_REQ_SENT || desc.recvLen > 0) continue;
      if (std::memcmp(desc.targetIp, sender, 4) != 0) continue;
      std::memcpy(desc.recvBuf, frame, static_cast<size_t>(n));
      desc.recvLen = n;
      ++answered;
    }
  }
  return answered;
}
