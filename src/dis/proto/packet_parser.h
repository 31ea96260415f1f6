// The packet parser: queues captured frames (at most 500, oldest dropped first,
// the drops counted), decodes up to 64 per progress call into ARP, DHCP, SSDP or
// browser records and hands each to the notify callback. Any frame, of any length and content, is
// decoded without reading outside it; what does not fit is ignored.
#pragma once

#include <cstdint>

#include "dis/base/buffer.h"
#include "dis/base/dis_engine.h"
#include "dis/base/kex_result.h"
#include "dis/proto/packet.h"
#include "dis/proto/packet_reader.h"

enum : int32_t {
  KEX_PACKET_QUEUE_LIMIT = 500,
  KEX_PACKET_PARSE_BATCH = 64,  // frames decoded per progress call at most
  KEX_PACKET_DROP_REPORT_MS = 1000,  // at most one line per this long on growing drops
};

// Receives each decoded record; the record is valid only during the call.
typedef void (*TPacketNotifyCallback)(const TPacket* packet, void* data);

struct TPacketParser {
  TDisTaskQueue queue;  // queued frames (TBuffer*), oldest first
  TPacketNotifyCallback notify;
  void* notifyData;
  uint64_t drops;          // frames dropped by a full queue
  uint64_t dropsReported;  // drops already told in the log
  uint32_t reportTick;     // when drops were last told
};

struct TDisPacketParser {
  TDisPacketReader* reader;  // fed from; not owned
  TPacketParser* parser;
};

TPacketParser* PacketParser_New();
void TPacketParser_Delete(TPacketParser* self);
// Queues a copy of the frame; resumes the host when the queue was empty.
// KEX_E_OK, KEX_E_INVAL, KEX_E_NOMEM, -1 when the queue refuses the frame.
KEX_RESULT TPacketParser_StartParse(TPacketParser* self, const uint8_t* frame, int32_t length);
// Decodes the oldest queued frames (KEX_PACKET_PARSE_BATCH at most):
// KEX_E_WOULDBLOCK while frames remain, KEX_E_OK when the queue is empty.
KEX_RESULT TPacketParser_Progress(TPacketParser* self);
KEX_RESULT TPacketParser_SetNotifyCallback(TPacketParser* self, TPacketNotifyCallback callback, void* data);
KEX_RESULT TPacketParser_SetResumeCallback(TPacketParser* self, TDisResumeCallback callback, void* data);
void TPacketParser_TidyPacketQueue(TPacketParser* self);
int32_t TPacketParser_QueueLength(const TPacketParser* self);
// Frames dropped by the full queue so far.
uint64_t TPacketParser_DropCount(const TPacketParser* self);
// Decodes one frame now and notifies: KEX_E_OK, KEX_E_IGNORED (not of interest,
// short or malformed) or another failure.
KEX_RESULT TPacketParser_ParsePacket(TPacketParser* self, const uint8_t* frame, int32_t length);

// The engine: creates the parser and installs itself as the reader's packet callback.
TDisPacketParser* DisPacketParser_New(TDisPacketReader* reader);
void TDisPacketParser_Delete(TDisPacketParser* self);
void DisPacketParser_PacketProvider(const uint8_t* frame, int32_t length, void* data);
KEX_RESULT TDisPacketParser_SetPacketNotifyCallback(TDisPacketParser* self,
                                                    TPacketNotifyCallback callback, void* data);
KEX_RESULT TDisPacketParser_SetResumeCallback(TDisPacketParser* self, TDisResumeCallback callback,
                                              void* data);
KEX_RESULT TDisPacketParser_Progress(TDisPacketParser* self);
