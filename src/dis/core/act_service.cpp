// TDisActService: start runs the core library (which probes nothing itself) and
// its audit; the task manager enters found devices, data and collect statuses
// into the database.
#include "dis/core/act_service.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

TDisActService* Self(TDisService* service) { return reinterpret_cast<TDisActService*>(service); }

void DeleteParts(TDisActService* self) {
  TDisCoreLib_Delete(self->coreLib);
  self->coreLib = nullptr;
  std::free(self->taskMgr);
  self->taskMgr = nullptr;
  if (self->dataMgr != nullptr) TDisActDB_Delete(self->dataMgr->db);
  std::free(self->dataMgr);
  self->dataMgr = nullptr;
}

bool CreateParts(TDisActService* self) {
  self->coreLib = DisCoreLib_New(self->service.base, self->service.pref, self->listener);
  if (self->coreLib == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisActService_New", "DisCoreLib_New");
    return false;
  }
  // The passive service's core library probes every device; this one records
  // what it hears, so no host or port is probed twice.
  TDisCoreLib_SetProbing(self->coreLib, false);
  self->dataMgr = static_cast<TDisActDataMgr*>(std::calloc(1, sizeof(TDisActDataMgr)));
  if (self->dataMgr == nullptr || (self->dataMgr->db = DisActDB_New()) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisActService_New", "DisActDataMgr_New");
    DeleteParts(self);
    return false;
  }
  self->taskMgr = static_cast<TDisActTaskMgr*>(std::calloc(1, sizeof(TDisActTaskMgr)));
  if (self->taskMgr == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisActService_New", "DisActTaskMgr_New");
    DeleteParts(self);
    return false;
  }
  self->taskMgr->dataMgr = self->dataMgr;
  return true;
}

void ClearCallbacks(TDisCoreLib* coreLib) {
  TDisCoreLib_SetLibEventCallback(coreLib, nullptr, nullptr);
  TDisCoreLib_SetCollectStatusEventCallback(coreLib, nullptr, nullptr);
}

KEX_RESULT Start(TDisService* service) {
  TDisActService* self = Self(service);
  if (self->coreLib == nullptr) return KEX_E_ILLSTAT;
  TDisCoreLib_SetLibEventCallback(self->coreLib, DisActTaskMgr_LibEventCallback, self->taskMgr);
  TDisCoreLib_SetCollectStatusEventCallback(self->coreLib, DisActTaskMgr_CollectStatusCallback, self->taskMgr);
  if (TDisCoreLib_Start(self->coreLib) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisActService_Start", "TDisCoreLib_Start");
    ClearCallbacks(self->coreLib);
    return KEX_E_GENERIC;
  }
  if (TDisCoreLib_StartAuditDevice(self->coreLib) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisActService_Start", "TDisCoreLib_StartAuditDevice");
    TDisCoreLib_Stop(self->coreLib);
    ClearCallbacks(self->coreLib);
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT Stop(TDisService* service) {
  TDisActService* self = Self(service);
  if (self->coreLib == nullptr) return KEX_E_OK;
  if (TDisCoreLib_Stop(self->coreLib) != KEX_E_OK) KEX_LOG(KEX_LOG_ERROR, "TDisActService_Stop", "TDisCoreLib_Stop");
  ClearCallbacks(self->coreLib);
  return KEX_E_OK;
}

KEX_RESULT Enable(TDisService* service) {
  TDisActService* self = Self(service);
  if (self->coreLib != nullptr) return KEX_E_OK;
  return CreateParts(self) ? KEX_E_OK : KEX_E_GENERIC;
}

KEX_RESULT Disable(TDisService* service) {
  DeleteParts(Self(service));
  return KEX_E_OK;
}

}  // namespace

TDisActService* DisActService_New(TDisBase* base, TDisPref* pref, TDisPacketListener* listener) {
  auto* self = static_cast<TDisActService*>(std::calloc(1, sizeof(TDisActService)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisActService_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisService_Initialize(&self->service, base, pref, DIS_SERVICE_TYPE_ACTIVE, Start, Stop, Enable, Disable)) {
    std::free(self);
    return nullptr;
  }
  self->listener = listener;
  if (!CreateParts(self)) {
    TDisService_Finalize(&self->service);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisActService_Delete(TDisActService* self) {
  if (self == nullptr) return;
  if (self->service.state == DIS_SERVICE_STAT_ACTIVE) TDisService_Stop(&self->service);
  DeleteParts(self);
  TDisService_Finalize(&self->service);
  std::free(self);
}

bool TDisActDataMgr_IsRegistered(const TDisActDataMgr* self, const TNetAddr* ip) {
  return self != nullptr && TDisActDB_IsRegistered(self->db, ip);
}

void DisActTaskMgr_LibEventCallback(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data,
                                    void* context) {
  auto* taskMgr = static_cast<TDisActTaskMgr*>(context);
  if (taskMgr == nullptr || ip == nullptr) return;
  TDisActDataMgr* datamgr = taskMgr->dataMgr;
  switch (event) {
    case DIS_CORELIB_EVENT_DEVICE_FOUND:
      if (mac != nullptr && !TDisActDataMgr_IsRegistered(datamgr, ip)) {
        KEX_LOG(KEX_LOG_INFO, "DisActTaskMgr_LibEventCallback", "DeviceFoundEvent");
        TDisActDB_Register(datamgr->db, ip, mac);
      }
      break;
    case DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED:
      if (!TDisActDataMgr_IsRegistered(datamgr, ip)) {
        KEX_LOG(KEX_LOG_WARN, "DisActTaskMgr_LibEventCallback", "!TDisActDataMgr_IsRegistered(datamgr, in_ip_addr)");
        break;
      }
      TDisActDB_SetData(datamgr->db, ip, data);
      break;
    default:
      break;
  }
}

void DisActTaskMgr_CollectStatusCallback(int32_t status, const uint8_t*, const TNetAddr* ip, int32_t kind,
                                         const DisPortScanCollectStatus* extra, void* context) {
  auto* taskMgr = static_cast<TDisActTaskMgr*>(context);
  if (taskMgr == nullptr || ip == nullptr) return;
  if (status != DIS_COLLECT_STATUS_EVENT_DONE && status != DIS_COLLECT_STATUS_EVENT_FAILED) return;
  if (!TDisActDataMgr_IsRegistered(taskMgr->dataMgr, ip)) return;
  TDisActDB_AddStatus(taskMgr->dataMgr->db, ip, status, kind, extra);
}
