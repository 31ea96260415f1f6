// TDisCoreService: start opens the packet reader on the NIC ID, stop closes it
// and logs how many frames the capture took and dropped.
#include "dis/core/core_service.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

KEX_RESULT Start(TDisService* service) {
  const TString* nicId = TDisPref_GetString(service->pref);
  if (nicId == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreService_Start", "invalid NIC ID. DIS_PREF_KEY_S_NICID must be set.");
    return KEX_E_GENERIC;
  }
  if (TDisPacketReader_Open(service->base->packetReader, nicId->data) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreService_Start", "TDisPacketReader_Open");
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisCoreService_Start", "packet reader is opened; nicid=[%s]", nicId->data);
  return KEX_E_OK;
}

KEX_RESULT Stop(TDisService* service) {
  TDisBase* base = service->base;
  TDisPacketReader_Close(base->packetReader);
  KEX_LOG(KEX_LOG_INFO, "TDisCoreService_Stop", "packet reader is closed.");
  TKexChannelCounters counters{};
  TPacketReader_Counters(base->packetReader->reader, &counters);
  const uint64_t parserDrops = TPacketParser_DropCount(base->packetParser->parser);
  const bool lost = counters.queueDrops + counters.kernelDrops + parserDrops > 0;
  KEX_LOG(lost ? KEX_LOG_WARN : KEX_LOG_INFO, "TDisCoreService_Stop",
          "captured frames; admitted=[%llu] dropped=[%llu] kernel=[%llu] queue=[%llu] parser=[%llu]",
          static_cast<unsigned long long>(counters.admitted),
          static_cast<unsigned long long>(counters.queueDrops + counters.kernelDrops + parserDrops),
          static_cast<unsigned long long>(counters.kernelDrops),
          static_cast<unsigned long long>(counters.queueDrops), static_cast<unsigned long long>(parserDrops));
  return KEX_E_OK;
}

KEX_RESULT NotSupported(TDisService*) { return KEX_E_NOTSUPPORTED; }

}  // namespace

TDisCoreService* DisCoreService_New(TDisBase* base, TDisPref* pref) {
  auto* self = static_cast<TDisCoreService*>(std::calloc(1, sizeof(TDisCoreService)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisCoreService_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisService_Initialize(&self->service, base, pref, DIS_SERVICE_TYPE_CORE, Start, Stop, NotSupported,
                              NotSupported)) {
    KEX_LOG(KEX_LOG_ERROR, "DisCoreService_New", "TDisService_Initialize");
    std::free(self);
    return nullptr;
  }
  self->listener = DisPacketListener_New(base);
  if (self->listener == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisCoreService_New", "DisPacketListener_New");
    TDisService_Finalize(&self->service);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisCoreService_Delete(TDisCoreService* self) {
  if (self == nullptr) return;
  if (self->service.state == DIS_SERVICE_STAT_ACTIVE) TDisService_Stop(&self->service);
  TDisPacketListener_Delete(self->listener);
  TDisService_Finalize(&self->service);
  std::free(self);
}

TDisPacketListener* TDisCoreService_GetPacketListener(const TDisCoreService* self) {
  return self != nullptr ? self->listener : nullptr;
}
