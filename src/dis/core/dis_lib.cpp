// TDisLib: creation order and undo, start in table order with undo, stop of every service.
#include "dis/core/dis_lib.h"

#include <cstring>

#include "dis/base/kex_log.h"

namespace {

void SetState(TDisLib* lib, int32_t state) {
  KEX_LOG(KEX_LOG_INFO, "TDisLib_SetState", "lib stat changed; [%s]->[%s]", DisLibStat_Name(lib->state),
          DisLibStat_Name(state));
  lib->state = state;
}

}  // namespace

const char* DisLibStat_Name(int32_t stat) {
  static const char* const kNames[] = {"DIS_LIB_STAT_STOP", "DIS_LIB_STAT_RUN"};
  return Kex_EnumName(kNames, 2, stat, "DIS_LIB_STAT_<Unknown>");
}

bool TDisLib_Initialize(TDisLib* lib) {
  if (lib == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisLib_Initialize", "invalid argument.");
    return false;
  }
  std::memset(lib, 0, sizeof *lib);
  lib->base = DisBase_New();
  if (lib->base == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisLib_Initialize", "DisBase_New");
    return false;
  }
  lib->pref = DisPref_New();
  if (lib->pref == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisLib_Initialize", "DisPref_New");
    TDisLib_Finalize(lib);
    return false;
  }
  lib->coreService = DisCoreService_New(lib->base, lib->pref);
  if (lib->coreService == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisLib_Initialize", "DisCoreService_New");
    TDisLib_Finalize(lib);
    return false;
  }
  TDisPacketListener* listener = TDisCoreService_GetPacketListener(lib->coreService);
  lib->actService = DisActService_New(lib->base, lib->pref, listener);
  if (lib->actService == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisLib_Initialize", "DisActService_New");
    TDisLib_Finalize(lib);
    return false;
  }
  lib->psvService = DisPsvService_New(lib->base, lib->pref, listener);
  if (lib->psvService == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisLib_Initialize", "DisPsvService_New");
    TDisLib_Finalize(lib);
    return false;
  }
  lib->services[DIS_SERVICE_TYPE_CORE] = &lib->coreService->service;
  lib->services[DIS_SERVICE_TYPE_ACTIVE] = &lib->actService->service;
  lib->services[DIS_SERVICE_TYPE_PASSIVE] = &lib->psvService->service;
  lib->state = DIS_LIB_STAT_STOP;
  return true;
}

void TDisLib_Finalize(TDisLib* lib) {
  if (lib == nullptr) return;
  if (lib->state == DIS_LIB_STAT_RUN) TDisLib_Stop(lib);
  TDisPsvService_Delete(lib->psvService);
  TDisActService_Delete(lib->actService);
  TDisCoreService_Delete(lib->coreService);
  TDisPref_Delete(lib->pref);
  if (lib->base != nullptr) TDisBase_Delete(lib->base);
  std::memset(lib, 0, sizeof *lib);
}

KEX_RESULT TDisLib_GetService(TDisLib* lib, TDisPsvService** service) {
  if (lib == nullptr || service == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisLib_GetService", "invalid argument.");
    return KEX_E_INVAL;
  }
  *service = lib->psvService;
  return KEX_E_OK;
}

KEX_RESULT TDisLib_Start(TDisLib* lib) {
  if (lib == nullptr || lib->base == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisLib_Start", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (lib->state != DIS_LIB_STAT_STOP) {
    KEX_LOG(KEX_LOG_WARN, "TDisLib_Start", "illegal stat; stat=[%s]", DisLibStat_Name(lib->state));
    return KEX_E_ILLSTAT;
  }
  if (TDisPref_Validate(lib->pref) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisLib_Start", "TDisPref_Validate");
    return KEX_E_GENERIC;
  }
  for (int32_t type = 0; type < DIS_SERVICE_TYPE_COUNT; ++type) {
    TDisService* service = lib->services[type];
    if (service->state == DIS_SERVICE_STAT_DISABLED) continue;
    if (TDisService_Start(service) == KEX_E_OK) continue;
    KEX_LOG(KEX_LOG_ERROR, "TDisLib_Start", "TDisService_Start; [%s]", DisServiceType_Name(type));
    KEX_LOG(KEX_LOG_ERROR, "TDisLib_Start", "Failed to start services;");
    for (int32_t undo = type - 1; undo >= 0; --undo) {
      if (lib->services[undo]->state == DIS_SERVICE_STAT_ACTIVE) TDisService_Stop(lib->services[undo]);
    }
    return KEX_E_GENERIC;
  }
  SetState(lib, DIS_LIB_STAT_RUN);
  return KEX_E_OK;
}

KEX_RESULT TDisLib_Stop(TDisLib* lib) {
  if (lib == nullptr || lib->base == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisLib_Stop", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (lib->state != DIS_LIB_STAT_RUN) {
    KEX_LOG(KEX_LOG_WARN, "TDisLib_Stop", "illegal stat; stat=[%s]", DisLibStat_Name(lib->state));
    return KEX_E_ILLSTAT;
  }
  for (int32_t type = 0; type < DIS_SERVICE_TYPE_COUNT; ++type) {
    TDisService* service = lib->services[type];
    if (service->state == DIS_SERVICE_STAT_DISABLED) continue;
    if (TDisService_Stop(service) != KEX_E_OK) {
      KEX_LOG(KEX_LOG_ERROR, "TDisLib_Stop", "TDisService_Stop; [%s]", DisServiceType_Name(type));
    }
  }
  SetState(lib, DIS_LIB_STAT_STOP);
  return KEX_E_OK;
}
