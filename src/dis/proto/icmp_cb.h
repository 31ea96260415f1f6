// The ICMP control block TICMPCB: a pool of 10 communication descriptors (one per
// echo in flight, identifiers 10 to 19) with their 128-byte send and receive
// buffers, the default time limit and time to live, and the descriptor states.
#pragma once

#include <cstdint>

#include "dis/base/net_addr.h"
#include "dis/proto/arp_icmp_slot_pool.h"

enum : int {
  ICMP_CB_DESC_COUNT = 10,
  ICMP_CB_DESC_FIRST_ID = 10,
  ICMP_CB_BUF_SIZE = 128,
  ICMP_CB_TIME_LIMIT_MS = 500,
  ICMP_CB_TTL = 30,
};

// Descriptor states; a missing descriptor reads as ICMP_COMMDESC_STAT_NONE.
enum TICMPCommDescState : int32_t {
  ICMP_COMMDESC_STAT_INIT = 0,
  ICMP_COMMDESC_STAT_OPENED = 1,
  ICMP_COMMDESC_STAT_REQ_SENT = 2,
  ICMP_COMMDESC_STAT_CLOSED = 4,
  ICMP_COMMDESC_STAT_NONE = 5,
};
const char* TICMPCommDescState_Name(int32_t state);  // "ICMP_COMMDESC_STAT_<Unknown>" outside

struct TICMPCB;

struct TICMPCommDesc {
  uint8_t inUse;
  int32_t id;          // 10 + slot; also the echo identifier
  int sock;            // raw or datagram socket, -1 when closed
  int32_t datagramIdent;  // the kernel's echo identifier of a datagram socket, -1 for a raw one
  TNetAddr peer;
  int32_t state;       // TICMPCommDescState
  uint8_t* sendBuf;    // ICMP_CB_BUF_SIZE bytes
  uint8_t* recvBuf;    // ICMP_CB_BUF_SIZE bytes
  TICMPCB* cb;
  uint32_t openTime;   // allocation time, then the time the socket was opened
  uint32_t timeLimitMs;
  int32_t ttl;
};

struct TICMPCB {
  TICMPCommDesc descs[ICMP_CB_DESC_COUNT];
  int32_t descsInUse;
  TSlotBufferPool<ICMP_CB_DESC_COUNT, ICMP_CB_BUF_SIZE> sendBufs;
  TSlotBufferPool<ICMP_CB_DESC_COUNT, ICMP_CB_BUF_SIZE> recvBufs;
  uint32_t timeLimitMs;
  int32_t ttl;
};

TICMPCB* ICMPCB_New();
void TICMPCB_Delete(TICMPCB* cb);
// A descriptor in state INIT with both buffers and the peer copied in, or null.
TICMPCommDesc* TICMPCB_NewCommDesc(TICMPCB* cb, const TNetAddr* peer);
void TICMPCB_DeleteCommDesc(TICMPCB* cb, TICMPCommDesc* desc);
int32_t TICMPCommDesc_GetState(const TICMPCommDesc* desc);
// The one place a descriptor changes state; logs the change.
void TICMPCommDesc_SetState(TICMPCommDesc* desc, int32_t state);
