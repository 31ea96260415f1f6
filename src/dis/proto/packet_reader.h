// The packet reader: the capture reader of the selected adapter (TPacketReader)
// and its engine form (TDisPacketReader) that hands each frame to a callback,
// one at a time or in a bounded batch, with the descriptor a host waits on and
// the counts of frames read and dropped.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/peer_capture.h"

enum : int32_t {
  KEX_PACKET_READ_BATCH = 256,  // frames one pass of the host reads at most
};

struct TPacketReader {
  KEX_HANDLE handle;  // KEX_INVALID_HANDLE while not open
  // Counts of the capture, summed over every time it was opened (the open one's
  // as of its last reading).
  TKexChannelCounters closedCounters;
};

// Receives each frame read (borrowed for the call).
typedef void (*TDisPacketCallback)(const uint8_t* frame, int32_t length, void* data);

struct TDisPacketReader {
  TPacketReader* reader;
  TDisPacketCallback callback;
  void* callbackData;
};

TPacketReader* PacketReader_New();
// Opens the capture on deviceName (NIC ID or device name). KEX_E_OK, or -1 with
// ERROR "Failed to open device; desc=[%d]" and the handle left at -1.
KEX_RESULT TPacketReader_Open(TPacketReader* self, const char* deviceName);
// One frame into buf (KEX_PACKET_READER_BUFSIZE bytes): its length,
// KEX_E_WOULDBLOCK, KEX_E_EOF, -1; KEX_E_ILLSTAT when not open.
int32_t TPacketReader_Read(TPacketReader* self, uint8_t* buf);
// Breaks any capture loop and closes the capture; the reader can be opened again.
void TPacketReader_Close(TPacketReader* self);
// Frames the capture admitted for the reader and frames dropped (its queue, the
// kernel), over every time it was open. KEX_E_OK or KEX_E_INVAL.
KEX_RESULT TPacketReader_Counters(const TPacketReader* self, TKexChannelCounters* counters);
void TPacketReader_Delete(TPacketReader* self);

TDisPacketReader* DisPacketReader_New();
KEX_RESULT TDisPacketReader_Open(TDisPacketReader* self, const char* deviceName);
void TDisPacketReader_Close(TDisPacketReader* self);
void TDisPacketReader_Delete(TDisPacketReader* self);
KEX_RESULT TDisPacketReader_SetPacketCallback(TDisPacketReader* self, TDisPacketCallback callback,
                                              void* data);
// Reads one frame and, when one was read, passes it to the packet callback.
// Returns the read result (frame length, KEX_E_WOULDBLOCK, KEX_E_EOF or a failure).
int32_t TDisPacketReader_ReadPacket(TDisPacketReader* self);
// Reads frames as TDisPacketReader_ReadPacket does until none waits or `limit`
// were read; *count (may be null) gets the number read. Returns the last read's
// result: KEX_E_WOULDBLOCK when the capture was drained, a frame length when the
// limit was reached first (more may wait), KEX_E_EOF or a failure.
int32_t TDisPacketReader_ReadPackets(TDisPacketReader* self, int32_t limit, int32_t* count);
// The descriptor a host waits on for frames (readable while frames wait), or -1
// when the reader is not open or has none; *requiredPollMs as for the channel.
int TDisPacketReader_SelectableFd(const TDisPacketReader* self, int* requiredPollMs);
