// The engine holder: one table of (constructor, destructor, name) in creation
// order serves creation, unwinding after a failure, and deletion.
#include "dis/proto/dis_base.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

int32_t g_failAt = -1;

struct TEngineSlot {
  const char* constructorName;
  bool (*create)(TDisBase* base);
  void (*destroy)(TDisBase* base);
};

template <typename T>
bool Made(T* engine, T** slot) {
  *slot = engine;
  return engine != nullptr;
}

const TEngineSlot kSlots[] = {
    {"DisTimer_New", [](TDisBase* b) { return Made(DisTimer_New(), &b->timer); },
     [](TDisBase* b) { TDisTimer_Delete(b->timer), b->timer = nullptr; }},
    {"DisHttp_New", [](TDisBase* b) { return Made(DisHttp_New(), &b->http); },
     [](TDisBase* b) { TDisHttp_Delete(b->http), b->http = nullptr; }},
    {"DisSnmp_New", [](TDisBase* b) { return Made(DisSnmp_New(), &b->snmp); },
     [](TDisBase* b) { TDisSnmp_Delete(b->snmp), b->snmp = nullptr; }},
    {"DisNbns_New", [](TDisBase* b) { return Made(DisNbns_New(), &b->nbns); },
     [](TDisBase* b) { TDisNbns_Delete(b->nbns), b->nbns = nullptr; }},
    {"DisSsdp_New", [](TDisBase* b) { return Made(DisSsdp_New(), &b->ssdp); },
     [](TDisBase* b) { TDisSsdp_Delete(b->ssdp), b->ssdp = nullptr; }},
    {"DisPacketReader_New", [](TDisBase* b) { return Made(DisPacketReader_New(), &b->packetReader); },
     [](TDisBase* b) { TDisPacketReader_Delete(b->packetReader), b->packetReader = nullptr; }},
    {"DisPacketParser_New", [](TDisBase* b) { return Made(DisPacketParser_New(b->packetReader), &b->packetParser); },
     [](TDisBase* b) { TDisPacketParser_Delete(b->packetParser), b->packetParser = nullptr; }},
    {"DisMarkupLangParser_New", [](TDisBase* b) { return Made(DisMarkupLangParser_New(), &b->markupLangParser); },
     [](TDisBase* b) { TDisMarkupLangParser_Delete(b->markupLangParser), b->markupLangParser = nullptr; }},
    {"DisNetBroadcast_New", [](TDisBase* b) { return Made(DisNetBroadcast_New(), &b->netBroadcast); },
     [](TDisBase* b) { TDisNetBroadcast_Delete(b->netBroadcast), b->netBroadcast = nullptr; }},
    {"DisPortScanner_New", [](TDisBase* b) { return Made(DisPortScanner_New(), &b->portScanner); },
     [](TDisBase* b) { TDisPortScanner_Delete(b->portScanner), b->portScanner = nullptr; }},
    {"DisIcmp_New", [](TDisBase* b) { return Made(DisIcmp_New(), &b->icmp); },
     [](TDisBase* b) { TDisIcmp_Delete(b->icmp), b->icmp = nullptr; }},
    {"DisArp_New",
     [](TDisBase* b) { return Made(DisArp_New(), &b->arp) && TDisArp_SetProbeBudget(b->arp, &b->probeBudget) == KEX_E_OK; },
     [](TDisBase* b) { TDisArp_Delete(b->arp), b->arp = nullptr; }},
    {"DisFtp_New", [](TDisBase* b) { return Made(DisFtp_New(), &b->ftp); },
     [](TDisBase* b) { TDisFtp_Delete(b->ftp), b->ftp = nullptr; }},
    {"DisTelnet_New", [](TDisBase* b) { return Made(DisTelnet_New(), &b->telnet); },
     [](TDisBase* b) { TDisTelnet_Delete(b->telnet), b->telnet = nullptr; }},
};
constexpr int32_t kSlotCount = static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]);

KEX_RESULT Invalid(const char* function) {
  KEX_LOG(KEX_LOG_WARN, function, "invalid argument.");
  return KEX_E_INVAL;
}

}  // namespace

void DisBase_FailCreationAtForTest(int32_t step) { g_failAt = step; }

bool TDisBase_Initialize(TDisBase* base) {
  if (base == nullptr) return false;
  *base = TDisBase{};
  TDisProbeBudget_Initialize(&base->probeBudget);
  TDisNeighborSnapshot_Initialize(&base->neighbors);
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (i == g_failAt || !kSlots[i].create(base)) {
      KEX_LOG(KEX_LOG_ERROR, "TDisBase_Initialize", "%s", kSlots[i].constructorName);
      for (int32_t k = i - 1; k >= 0; --k) kSlots[k].destroy(base);
      return false;
    }
  }
  return true;
}

void TDisBase_Finalize(TDisBase* base) {
  if (base == nullptr) return;
  for (int32_t k = kSlotCount - 1; k >= 0; --k) kSlots[k].destroy(base);
  TDisNeighborSnapshot_Finalize(&base->neighbors);
}

TDisBase* DisBase_New() {
  auto* base = static_cast<TDisBase*>(calloc(1, sizeof(TDisBase)));
  if (base == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisBase_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisBase_Initialize(base)) {
    free(base);
    return nullptr;
  }
  return base;
}

void TDisBase_Delete(TDisBase* base) {
  if (base == nullptr) return;
  TDisBase_Finalize(base);
  free(base);
}

KEX_RESULT TDisBase_OpenPacketReader(TDisBase* base, const char* deviceName) {
  if (base == nullptr || deviceName == nullptr) return Invalid("TDisBase_OpenPacketReader");
  if (TDisPacketReader_Open(base->packetReader, deviceName) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisBase_OpenPacketReader", "TDisPacketReader_Open");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

int32_t TDisBase_ReadPacket(TDisBase* base) {
  if (base == nullptr) return Invalid("TDisBase_ReadPacket");
  return TDisPacketReader_ReadPacket(base->packetReader);
}

KEX_RESULT TDisBase_SetTimerResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetTimerResumeCallback");
  return TDisTimer_SetResumeCallback(base->timer, callback, data);
}

KEX_RESULT TDisBase_SetHttpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetHttpResumeCallback");
  return TDisHttp_SetResumeCallback(base->http, callback, data);
}

KEX_RESULT TDisBase_SetSnmpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetSnmpResumeCallback");
  return TDisSnmp_SetResumeCallback(base->snmp, callback, data);
}

KEX_RESULT TDisBase_SetNbnsResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetNbnsResumeCallback");
  return TDisNbns_SetResumeCallback(base->nbns, callback, data);
}

KEX_RESULT TDisBase_SetSsdpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetSsdpResumeCallback");
  return TDisSsdp_SetResumeCallback(base->ssdp, callback, data);
}

KEX_RESULT TDisBase_SetIcmpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetIcmpResumeCallback");
  return TDisIcmp_SetResumeCallback(base->icmp, callback, data);
}

KEX_RESULT TDisBase_SetArpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetArpResumeCallback");
  return TDisArp_SetResumeCallback(base->arp, callback, data);
}

KEX_RESULT TDisBase_SetTelnetResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetTelnetResumeCallback");
  return TDisTelnet_SetResumeCallback(base->telnet, callback, data);
}

KEX_RESULT TDisBase_SetFtpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetFtpResumeCallback");
  return TDisFtp_SetResumeCallback(base->ftp, callback, data);
}

KEX_RESULT TDisBase_SetPacketParserResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetPacketParserResumeCallback");
  return TDisPacketParser_SetResumeCallback(base->packetParser, callback, data);
}

KEX_RESULT TDisBase_SetMarkupLangParserResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetMarkupLangParserResumeCallback");
  return TDisMarkupLangParser_SetResumeCallback(base->markupLangParser, callback, data);
}

KEX_RESULT TDisBase_SetNetBroadcastResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetNetBroadcastResumeCallback");
  return TDisNetBroadcast_SetResumeCallback(base->netBroadcast, callback, data);
}

KEX_RESULT TDisBase_SetPortScannerResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data) {
  if (base == nullptr) return Invalid("TDisBase_SetPortScannerResumeCallback");
  return TDisPortScanner_SetResumeCallback(base->portScanner, callback, data);
}
