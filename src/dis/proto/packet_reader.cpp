// TPacketReader and TDisPacketReader: passive capture on the selected adapter.
#include "dis/proto/packet_reader.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

TPacketReader* PacketReader_New() {
  auto* self = static_cast<TPacketReader*>(std::calloc(1, sizeof(TPacketReader)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "PacketReader_New", "memory shortage.");
    return nullptr;
  }
  self->handle = KEX_INVALID_HANDLE;
  return self;
}

KEX_RESULT TPacketReader_Open(TPacketReader* self, const char* deviceName) {
  if (self == nullptr || deviceName == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacketReader_Open", "Invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_HANDLE before = self->handle;
  if (before != KEX_INVALID_HANDLE) TPacketReader_Close(self);  // never leak a capture
  self->handle = kexPacketReaderOpenPeer(deviceName);
  if (self->handle == KEX_INVALID_HANDLE) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketReader_Open", "Failed to open device; desc=[%d]",
            static_cast<int>(before));
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

int32_t TPacketReader_Read(TPacketReader* self, uint8_t* buf) {
  if (self == nullptr || buf == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacketReader_Read", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->handle == KEX_INVALID_HANDLE) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketReader_Read", "Invalid descriptor");
    return KEX_E_ILLSTAT;
  }
  return kexPacketReaderReadPeer(self->handle, buf);
}

namespace {

void AddCounters(TKexChannelCounters* sum, const TKexChannelCounters& more) {
  sum->captured += more.captured;
  sum->admitted += more.admitted;
  sum->queueDrops += more.queueDrops;
  sum->kernelDrops += more.kernelDrops;
}

}  // namespace

KEX_RESULT TPacketReader_Counters(const TPacketReader* self, TKexChannelCounters* counters) {
  if (self == nullptr || counters == nullptr) return KEX_E_INVAL;
  *counters = self->closedCounters;
  TKexChannelCounters open{};
  if (kexPacketReaderCountersPeer(self->handle, &open)) AddCounters(counters, open);
  return KEX_E_OK;
}

void TPacketReader_Close(TPacketReader* self) {
  if (self == nullptr || self->handle == KEX_INVALID_HANDLE) return;
  // The subscription's counts end with it.
  TKexChannelCounters last{};
  kexPacketReaderCountersPeer(self->handle, &last);
  kexPacketReaderClosePeer(self->handle);
  AddCounters(&self->closedCounters, last);
  self->handle = KEX_INVALID_HANDLE;
}

void TPacketReader_Delete(TPacketReader* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacketReader_Delete", "Invalid argument.");
    return;
  }
  TPacketReader_Close(self);
  std::free(self);
}

TDisPacketReader* DisPacketReader_New() {
  auto* self = static_cast<TDisPacketReader*>(std::calloc(1, sizeof(TDisPacketReader)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisPacketReader_New", "memory shortage.");
    return nullptr;
  }
  self->reader = PacketReader_New();
  if (self->reader == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisPacketReader_New", "PacketReader_New");
    std::free(self);
    return nullptr;
  }
  return self;
}

KEX_RESULT TDisPacketReader_Open(TDisPacketReader* self, const char* deviceName) {
  if (self == nullptr || deviceName == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketReader_Open", "Invalid argument.");
    return KEX_E_INVAL;
  }
  KEX_RESULT rc = TPacketReader_Open(self->reader, deviceName);
  if (rc != KEX_E_OK) KEX_LOG(KEX_LOG_ERROR, "TDisPacketReader_Open", "TPacketReader_Open");
  return rc;
}

void TDisPacketReader_Close(TDisPacketReader* self) {
  if (self != nullptr) TPacketReader_Close(self->reader);
}

void TDisPacketReader_Delete(TDisPacketReader* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketReader_Delete", "Invalid argument.");
    return;
  }
  TPacketReader_Delete(self->reader);
  std::free(self);
}

KEX_RESULT TDisPacketReader_SetPacketCallback(TDisPacketReader* self, TDisPacketCallback callback,
                                              void* data) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketReader_SetPacketCallback", "Invalid argument.");
    return KEX_E_INVAL;
  }
  self->callback = callback;
  self->callbackData = data;
  return KEX_E_OK;
}

int32_t TDisPacketReader_ReadPacket(TDisPacketReader* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketReader_ReadPacket", "Invalid argument.");
    return KEX_E_INVAL;
  }
  uint8_t frame[KEX_PACKET_READER_BUFSIZE];
  int32_t n = TPacketReader_Read(self->reader, frame);
  if (n > 0 && self->callback != nullptr) self->callback(frame, n, self->callbackData);
  return n;
}

int32_t TDisPacketReader_ReadPackets(TDisPacketReader* self, int32_t limit, int32_t* count) {
  if (count != nullptr) *count = 0;
  if (self == nullptr || limit < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketReader_ReadPackets", "Invalid argument.");
    return KEX_E_INVAL;
  }
  int32_t rc = KEX_E_WOULDBLOCK;
  for (int32_t read = 0; read < limit; ++read) {
    rc = TDisPacketReader_ReadPacket(self);
    if (rc < 0) break;  // drained (KEX_E_WOULDBLOCK), ended or failed
    if (count != nullptr) ++*count;
  }
  return rc;
}

int TDisPacketReader_SelectableFd(const TDisPacketReader* self, int* requiredPollMs) {
  if (requiredPollMs != nullptr) *requiredPollMs = 0;
  if (self == nullptr || self->reader == nullptr) return -1;
  return kexPacketReaderSelectableFdPeer(self->reader->handle, requiredPollMs);
}
