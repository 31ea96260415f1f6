// The ICMP control block: descriptor slots and their buffers.
#include "dis/proto/icmp_cb.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"

const char* TICMPCommDescState_Name(int32_t state) {
  switch (state) {
    case ICMP_COMMDESC_STAT_INIT: return "ICMP_COMMDESC_STAT_INIT";
    case ICMP_COMMDESC_STAT_OPENED: return "ICMP_COMMDESC_STAT_OPENED";
    case ICMP_COMMDESC_STAT_REQ_SENT: return "ICMP_COMMDESC_STAT_REQ_SENT";
    case ICMP_COMMDESC_STAT_CLOSED: return "ICMP_COMMDESC_STAT_CLOSED";
    default: return "ICMP_COMMDESC_STAT_<Unknown>";
  }
}

TICMPCB* ICMPCB_New() {
  auto* cb = static_cast<TICMPCB*>(std::calloc(1, sizeof(TICMPCB)));
  if (cb == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "ICMPCB_New", "memory shortage.");
    return nullptr;
  }
  cb->timeLimitMs = ICMP_CB_TIME_LIMIT_MS;
  cb->ttl = ICMP_CB_TTL;
  return cb;
}

void TICMPCB_Delete(TICMPCB* cb) {
  if (cb == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TICMPCB_Delete", "invalid argument.");
    return;
  }
  std::free(cb);
}

namespace {

TICMPCommDesc* TICMPCB_AllocCommDesc(TICMPCB* cb) {
  for (int i = 0; i < ICMP_CB_DESC_COUNT; ++i) {
    if (!cb->descs[i].inUse) return &cb->descs[i];
  }
  return nullptr;
}

}  // namespace

TICMPCommDesc* TICMPCB_NewCommDesc(TICMPCB* cb, const TNetAddr* peer) {
  if (cb == nullptr || peer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TICMPCB_NewCommDesc", "invalid argument.");
    return nullptr;
  }
  TICMPCommDesc* desc = TICMPCB_AllocCommDesc(cb);
  if (desc == nullptr) return nullptr;
  uint8_t* sendBuf = cb->sendBufs.Alloc();
  uint8_t* recvBuf = sendBuf != nullptr ? cb->recvBufs.Alloc() : nullptr;
  if (recvBuf == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TICMPCB_NewCommDesc", "TICMPCB_AllocSendBuf");
    if (sendBuf != nullptr) cb->sendBufs.Free(sendBuf);
    return nullptr;
  }
  std::memset(desc, 0, sizeof *desc);
  desc->inUse = 1;
  desc->id = ICMP_CB_DESC_FIRST_ID + static_cast<int32_t>(desc - cb->descs);
  desc->sock = -1;
  desc->datagramIdent = -1;
  desc->peer = *peer;
  desc->state = ICMP_COMMDESC_STAT_INIT;
  desc->sendBuf = sendBuf;
  desc->recvBuf = recvBuf;
  desc->cb = cb;
  desc->openTime = kexGetTickCountPeer();
  desc->timeLimitMs = cb->timeLimitMs;
  desc->ttl = cb->ttl;
  cb->descsInUse++;
  return desc;
}

void TICMPCB_DeleteCommDesc(TICMPCB* cb, TICMPCommDesc* desc) {
  if (cb == nullptr || desc == nullptr || desc->cb != cb || !desc->inUse) {
    KEX_LOG(KEX_LOG_WARN, "TICMPCB_DeleteCommDesc", "invalid argument.");
    return;
  }
  cb->sendBufs.Free(desc->sendBuf);  // TICMPCB_FreeSendBuf
  cb->recvBufs.Free(desc->recvBuf);  // TICMPCB_FreeRecvBuf
  std::memset(desc, 0, sizeof *desc);
  desc->sock = -1;
  cb->descsInUse--;
}

int32_t TICMPCommDesc_GetState(const TICMPCommDesc* desc) {
  return desc != nullptr ? desc->state : ICMP_COMMDESC_STAT_NONE;
}

void TICMPCommDesc_SetState(TICMPCommDesc* desc, int32_t state) {
  if (desc->state == state) return;
  KEX_LOG(KEX_LOG_INFO, "TICMPCommDesc_SetState", "state changed; [%s]->[%s] id=[%d]",
          TICMPCommDescState_Name(desc->state), TICMPCommDescState_Name(state), desc->id);
  desc->state = state;
}
