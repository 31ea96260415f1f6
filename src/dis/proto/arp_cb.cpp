// The ARP control block: descriptor slots and their buffers.
#include "dis/proto/arp_cb.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

const char* TARPCommDescState_Name(int32_t state) {
  switch (state) {
    case ARP_COMMDESC_STAT_INIT: return "ARP_COMMDESC_STAT_INIT";
    case ARP_COMMDESC_STAT_OPENED: return "ARP_COMMDESC_STAT_OPENED";
    case ARP_COMMDESC_STAT_REQ_SENT: return "ARP_COMMDESC_STAT_REQ_SENT";
    case ARP_COMMDESC_STAT_RSP_RECEIVED: return "ARP_COMMDESC_STAT_RSP_RECEIVED";
    case ARP_COMMDESC_STAT_ERROR: return "ARP_COMMDESC_STAT_ERROR";
    case ARP_COMMDESC_STAT_CLOSED: return "ARP_COMMDESC_STAT_CLOSED";
    default: return "ARP_COMMDESC_STAT_<Unknown>";
  }
}

TARPCB* ARPCB_New() {
  auto* cb = static_cast<TARPCB*>(std::calloc(1, sizeof(TARPCB)));
  if (cb == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "ARPCB_New", "memory shortage.");
    return nullptr;
  }
  cb->timeLimitMs = ARP_CB_TIME_LIMIT_MS;
  cb->listener = KEX_INVALID_HANDLE;
  return cb;
}

void TARPCB_Delete(TARPCB* cb) {
  if (cb == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TARPCB_Delete", "invalid argument.");
    return;
  }
  std::free(cb);
}

namespace {

TARPCommDesc* TARPCB_AllocCommDesc(TARPCB* cb) {
  for (int i = 0; i < ARP_CB_DESC_COUNT; ++i) {
    if (!cb->descs[i].inUse) return &cb->descs[i];
  }
  return nullptr;
}

}  // namespace

TARPCommDesc* TARPCB_NewCommDesc(TARPCB* cb) {
  if (cb == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TARPCB_NewCommDesc", "invalid argument.");
    return nullptr;
  }
  TARPCommDesc* desc = TARPCB_AllocCommDesc(cb);
  if (desc == nullptr) return nullptr;
  uint8_t* sendBuf = cb->sendBufs.Alloc();  // TARPCB_AllocSendBuf
  uint8_t* recvBuf = sendBuf != nullptr ? cb->recvBufs.Alloc() : nullptr;
  if (recvBuf == nullptr) {
    if (sendBuf != nullptr) cb->sendBufs.Free(sendBuf);
    return nullptr;
  }
  std::memset(desc, 0, sizeof *desc);
  desc->inUse = 1;
  desc->id = ARP_CB_DESC_FIRST_ID + static_cast<int32_t>(desc - cb->descs);
  desc->handle = KEX_INVALID_HANDLE;
  desc->state = ARP_COMMDESC_STAT_INIT;
  desc->sendBuf = sendBuf;
  desc->recvBuf = recvBuf;
  desc->cb = cb;
  desc->timeLimitMs = cb->timeLimitMs;
  cb->descsInUse++;
  return desc;
}

void TARPCB_DeleteCommDesc(TARPCB* cb, TARPCommDesc* desc) {
  if (cb == nullptr || desc == nullptr || desc->cb != cb || !desc->inUse) {
    KEX_LOG(KEX_LOG_WARN, "TARPCB_DeleteCommDesc", "invalid argument.");
    return;
  }
  cb->sendBufs.Free(desc->sendBuf);  // TARPCB_FreeSendBuf
  cb->recvBufs.Free(desc->recvBuf);  // TARPCB_FreeRecvBuf
  std::memset(desc, 0, sizeof *desc);
  desc->handle = KEX_INVALID_HANDLE;
  cb->descsInUse--;
}

int32_t TARPCommDesc_GetState(const TARPCommDesc* desc) {
  return desc != nullptr ? desc->state : ARP_COMMDESC_STAT_NONE;
}

void TARPCommDesc_SetState(TARPCommDesc* desc, int32_t state) {
  if (desc->state == state) return;
  KEX_LOG(KEX_LOG_INFO, "TARPCommDesc_SetState", "state changed; [%s]->[%s] id=[%d]",
          TARPCommDescState_Name(desc->state), TARPCommDescState_Name(state), desc->id);
  desc->state = state;
}
