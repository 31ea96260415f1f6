// TDisLib: the facade the application sees. Creates the engine holder, the
// preferences and the core, active and passive services, starts and stops them
// together, and hands out the passive service, the source of every result.
//
// Calling order: TDisLib_Initialize; TDisLib_GetService and set the passive
// service's event callback; give the engine holder its resume callbacks (a host
// drive); set the NIC ID, local address and netmask preferences; TDisLib_Start;
// drive the engines; TDisLib_Stop; TDisLib_Finalize.
#pragma once

#include <cstdint>

#include "dis/core/act_service.h"
#include "dis/core/core_service.h"
#include "dis/core/psv_service.h"

enum : int32_t {
  DIS_LIB_STAT_STOP = 0,
  DIS_LIB_STAT_RUN = 1,
};
const char* DisLibStat_Name(int32_t stat);  // "DIS_LIB_STAT_<Unknown>" outside

struct TDisLib {
  int32_t state;
  TDisBase* base;
  TDisPref* pref;
  TDisCoreService* coreService;
  TDisActService* actService;
  TDisPsvService* psvService;
  TDisService* services[DIS_SERVICE_TYPE_COUNT];  // by type: core, active, passive
};

// Creates everything in order; false (the failed constructor logged, what was
// made deleted again) on failure.
bool TDisLib_Initialize(TDisLib* lib);
void TDisLib_Finalize(TDisLib* lib);
KEX_RESULT TDisLib_GetService(TDisLib* lib, TDisPsvService** service);
KEX_RESULT TDisLib_Start(TDisLib* lib);
KEX_RESULT TDisLib_Stop(TDisLib* lib);
