// The ARP control block TARPCB: a pool of communication descriptors (one per
// request in flight, identifiers from 10) with their 64-byte send and receive
// buffers, the descriptor states, and the one reply listener that every open
// descriptor shares.
#pragma once

#include <cstdint>

#include "dis/base/peer_types.h"
#include "dis/proto/arp_icmp_slot_pool.h"

enum : int {
  // Requests in flight at most: enough for the probe budget's highest sweep rate
  // times the wait of a silent address and its retry.
  ARP_CB_DESC_COUNT = 512,
  ARP_CB_DESC_FIRST_ID = 10,
  ARP_CB_BUF_SIZE = 64,
  ARP_CB_TIME_LIMIT_MS = 1000,  // wait for a reply after each request
  ARP_CB_TRIES = 2,             // requests sent to a silent address before it times out
  ARP_CB_DEVICE_SIZE = 256,     // longest capture device name the listener keeps
};

// Descriptor states; a missing descriptor reads as ARP_COMMDESC_STAT_NONE.
enum TARPCommDescState : int32_t {
  ARP_COMMDESC_STAT_INIT = 0,      // allocated, not attached to the listener
  ARP_COMMDESC_STAT_OPENED = 1,    // attached, the (next) request not yet sent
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
  KEX_HANDLE handle;     // the control block's listener while attached, else invalid
  int32_t state;         // TARPCommDescState
  uint8_t* sendBuf;      // ARP_CB_BUF_SIZE bytes from the control block
  uint8_t* recvBuf;      // ARP_CB_BUF_SIZE bytes from the control block
  int32_t recvLen;       // bytes of the matched reply in recvBuf, 0 while none
  TARPCB* cb;            // owner
  uint32_t openTime;     // clock value when attached, then of the latest request
  uint32_t timeLimitMs;
  uint8_t targetIp[4];   // the asked address, which the reply must come from
  int32_t tries;         // requests sent so far
};

struct TARPCB {
  TARPCommDesc descs[ARP_CB_DESC_COUNT];
  int32_t descsInUse;
  TSlotBufferPool<ARP_CB_DESC_COUNT, ARP_CB_BUF_SIZE> sendBufs;
  TSlotBufferPool<ARP_CB_DESC_COUNT, ARP_CB_BUF_SIZE> recvBufs;
  uint32_t timeLimitMs;  // copied into every new descriptor
  // One capture subscription hears the replies to every request in flight; it
  // opens with the first attached descriptor and closes with the last.
  KEX_HANDLE listener;
  int32_t listenerUsers;
  char listenerDevice[ARP_CB_DEVICE_SIZE];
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
