// The ARP control block TARPCB: a pool of 10 communication descriptors (one per
// request in flight, identifiers 10 to 19) with their 64-byte send and receive
// buffers, and the descriptor states.
#pragma once

#include <cstdint>

#include "dis/base/peer_types.h"
#include "dis/proto/arp_icmp_slot_pool.h"

enum : int {
  ARP_CB_DESC_COUNT = 10,
  ARP_CB_DESC_FIRST_ID = 10,
  ARP_CB_BUF_SIZE = 64,
  ARP_CB_TIME_LIMIT_MS = 1000,
};

// Descriptor states; a missing descriptor reads as ARP_COMMDESC_STAT_NONE.
enum TARPCommDescState : int32_t {
  ARP_COMMDESC_STAT_INIT = 0,      // allocated, capture not open
  ARP_COMMDESC_STAT_OPENED = 1,    // capture handle open
  ARP_COMMDESC_STAT_REQ_SENT = 2,  // request sent, waiting for the reply
  ARP_COMMDESC_STAT_RSP_RECEIVED = 3,
  ARP_COMMDESC_STAT_ERROR = 4,     // time limit passed or send failed
  ARP_COMMDESC_STAT_CLOSED = 5,
  ARP_COMMDESC_STAT_NONE = 6,
};
// "ARP_COMMDESC_STAT_INIT" ... ; "ARP_COMMDESC_STAT_<Unknown>" otherwise.
const char* TARPCommDescState_Name(int32_t state);

struct TARPCB;

struct TARPCommDesc {
  uint8_t inUse;
  int32_t id;            // 10 + slot
  KEX_HANDLE handle;     // capture handle, KEX_INVALID_HANDLE when closed
  int32_t state;         // TARPCommDescState
  uint8_t* sendBuf;      // ARP_CB_BUF_SIZE bytes from the control block
  uint8_t* recvBuf;      // ARP_CB_BUF_SIZE bytes from the control block
  TARPCB* cb;            // owner
  uint32_t openTime;     // clock value when the capture was opened
  uint32_t timeLimitMs;
};

struct TARPCB {
  TARPCommDesc descs[ARP_CB_DESC_COUNT];
  int32_t descsInUse;
  TSlotBufferPool<ARP_CB_DESC_COUNT, ARP_CB_BUF_SIZE> sendBufs;
  TSlotBufferPool<ARP_CB_DESC_COUNT, ARP_CB_BUF_SIZE> recvBufs;
  uint32_t timeLimitMs;  // copied into every new descriptor
};

TARPCB* ARPCB_New();
void TARPCB_Delete(TARPCB* cb);
// A cleared descriptor in state INIT with both buffers, or null when no slot or
// buffer is free.
TARPCommDesc* TARPCB_NewCommDesc(TARPCB* cb);
// Returns the descriptor's buffers and slot to the pool.
void TARPCB_DeleteCommDesc(TARPCB* cb, TARPCommDesc* desc);
// The descriptor's state, ARP_COMMDESC_STAT_NONE for null.
int32_t TARPCommDesc_GetState(const TARPCommDesc* desc);
// The one place a descriptor changes state; logs the change.
void TARPCommDesc_SetState(TARPCommDesc* desc, int32_t state);
