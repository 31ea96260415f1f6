// TDisSmbMgr: listening, the local-network test and the change detection of
// the IP-keyed cache.
#include "dis/mgr/smb_mgr.h"

#include <cstdlib>

#include "dis/base/kex_log.h"
#include "dis/mgr/local_network.h"
#include "dis/mgr/mgr_cache.h"
#include "dis/mgr/mgr_listen.h"

namespace {

// Host names come from devices: control bytes must not break the log's lines.
void PrintableName(const TString* name, char (&out)[64]) {
  int32_t n = 0;
  if (name != nullptr && name->data != nullptr) {
    for (int32_t i = 0; i < name->length && n < 63; ++i) {
      const unsigned char c = static_cast<unsigned char>(name->data[i]);
      out[n++] = (c < 0x20 || c == 0x7f) ? '.' : static_cast<char>(c);
    }
  }
  out[n] = '\0';
}

void LogSmbData(const char* when, const TDisSmbData* d) {
  char name[64];
  PrintableName(d->hostName, name);
  const uint8_t* m = d->mac;
  const uint8_t* a = d->ip.address;
  KEX_LOG(KEX_LOG_INFO, "TDisSmbMgr_StoreData",
          "SMB data info %s updated; macaddr=[%02x:%02x:%02x:%02x:%02x:%02x] ipaddr=[%d.%d.%d.%d] hostname=[%s] "
          "major=[%d] minor=[%d] svr=[%d]",
          when, m[0], m[1], m[2], m[3], m[4], m[5], a[0], a[1], a[2], a[3],
          name, d->osMajorVer, d->osMinorVer,
          static_cast<int32_t>(d->serverType));
}

void LogChange(const TDisData* cached, const TDisData* data) {
  KEX_LOG(KEX_LOG_INFO, "TDisSmbMgr_StoreData", "SMB data changed. update data.");
  if (cached != nullptr) LogSmbData("before", static_cast<const TDisSmbData*>(cached));
  LogSmbData("after", static_cast<const TDisSmbData*>(data));
}

const TDisMgrListenNames kListen = {"TDisSmbMgr_StartListenPacket", "TDisSmbMgr_StopListenPacket",
                                    "invalid argument.", "SMB manager already listening packet.",
                                    "SMB manager not listening packet.", "TDisSmbMgr_Delete",
                                    "SMB manager listening packet. force to quit."};
const TDisMgrEventNames kEvents = {"TDisSmbMgr_SetEventCallback", "invalid argument.", "TDisSmbMgr_SendEvent",
                                   "callback function is not set.", nullptr};
// A later announcement that differs replaces the cached one; on a failed copy
// the previous record stays and no event is sent.
const TDisMgrStoreRule kStore = {"TDisSmbMgr_StoreData", "SMB manager created a new entry.", false, LogChange,
                                 DIS_SMB_MGR_EVENT_CREATED, DIS_SMB_MGR_EVENT_UPDATED};

}  // namespace

const char* DisSmbMgrEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_SMB_MGR_EVENT_CREATED", "DIS_SMB_MGR_EVENT_UPDATED"};
  return Kex_EnumName(kNames, 2, event, "DIS_SMB_MGR_EVENTS");
}

TDisSmbMgr* DisSmbMgr_New(TDisBase* base, TDisPacketListener* listener) {
  if (base == nullptr || listener == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisSmbMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisSmbMgr*>(std::calloc(1, sizeof(TDisSmbMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisSmbMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->listener = listener;
  if (!TDisNetAddrMap_Initialize(&self->cache)) {
    KEX_LOG(KEX_LOG_ERROR, "DisSmbMgr_New", "TDisNetAddrMap_Initialize");
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisSmbMgr_Delete(TDisSmbMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSmbMgr_Delete", "invalid argument.");
    return;
  }
  DisMgrListen_EndForDelete(self, kListen);
  TDisNetAddrMap_Finalize(&self->cache);
  std::free(self);
}

KEX_RESULT TDisSmbMgr_SetEventCallback(TDisSmbMgr* self, TDisSmbMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisSmbMgr_SetNetAddrInfo(TDisSmbMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask) {
  return DisMgr_SetNetAddrInfo(self, localAddr, subnetMask, "TDisSmbMgr_SetNetAddrInfo");
}

KEX_RESULT TDisSmbMgr_StartListenPacket(TDisSmbMgr* self) {
  return DisMgrListen_Start(self, kListen, DIS_PACKET_LISTENER_TYPE_SMB, DisSmbMgr_PacketEventCallback);
}

KEX_RESULT TDisSmbMgr_StopListenPacket(TDisSmbMgr* self) { return DisMgrListen_Stop(self, kListen); }

KEX_RESULT TDisSmbMgr_ClearCache(TDisSmbMgr* self, const TNetAddr* ip) {
  return DisMgrCache_Clear(self != nullptr ? &self->cache : nullptr, ip, "TDisSmbMgr_ClearCache");
}

KEX_RESULT TDisSmbMgr_ClearAllCache(TDisSmbMgr* self) {
  return DisMgrCache_ClearAll(self != nullptr ? &self->cache : nullptr, "TDisSmbMgr_ClearAllCache");
}

KEX_RESULT TDisSmbMgr_StoreData(TDisSmbMgr* self, const TDisSmbData* data) {
  return DisMgrCache_StoreData(self, kStore, kEvents, data != nullptr ? &data->ip : nullptr, data);
}

void DisSmbMgr_PacketEventCallback(const TDisData* data, void* context) {
  auto* self = static_cast<TDisSmbMgr*>(context);
  if (self == nullptr || data == nullptr || data->type != DIS_DATA_TYPE_SMB) return;
  auto* smb = static_cast<const TDisSmbData*>(data);
  if (!DisMgr_IsLocalNetwork(&smb->ip, &self->localAddr, &self->subnetMask)) {
    KEX_LOG(KEX_LOG_INFO, "DisSmbMgr_PacketEventCallback", "SMB data is not local network data. ignored.");
    return;
  }
  TDisSmbMgr_StoreData(self, smb);
}
