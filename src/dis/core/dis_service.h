// TDisService: the base of the three services of the library (core, active,
// passive): shared engine holder and preferences, a type, a state and the
// kind's start, stop, enable and disable handlers.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/core/dis_pref.h"
#include "dis/proto/dis_base.h"

enum : int32_t {
  DIS_SERVICE_TYPE_CORE = 0,
  DIS_SERVICE_TYPE_ACTIVE = 1,
  DIS_SERVICE_TYPE_PASSIVE = 2,
  DIS_SERVICE_TYPE_COUNT = 3,
};
const char* DisServiceType_Name(int32_t type);  // "DIS_SERVICE_TYPE_<Unknown>" outside

enum : int32_t {
  DIS_SERVICE_STAT_INACTIVE = 0,
  DIS_SERVICE_STAT_ACTIVE = 1,
  DIS_SERVICE_STAT_DISABLED = 2,
};
const char* DisServiceStat_Name(int32_t stat);  // "DIS_SERVICE_STAT_<Unknown>" outside

struct TDisService;
typedef KEX_RESULT (*TDisServiceHandler)(TDisService* service);

struct TDisService {
  TDisBase* base;
  TDisPref* pref;
  int32_t type;
  int32_t state;
  TDisServiceHandler start;
  TDisServiceHandler stop;
  TDisServiceHandler enable;
  TDisServiceHandler disable;
};

// Every argument is required ("invalid argument.", "invalid handler."); state INACTIVE.
bool TDisService_Initialize(TDisService* service, TDisBase* base, TDisPref* pref, int32_t type,
                            TDisServiceHandler start, TDisServiceHandler stop, TDisServiceHandler enable,
                            TDisServiceHandler disable);
void TDisService_Finalize(TDisService* service);
// INACTIVE -> ACTIVE through the start handler; KEX_E_ILLSTAT in another state.
KEX_RESULT TDisService_Start(TDisService* service);
// ACTIVE -> INACTIVE through the stop handler; KEX_E_ILLSTAT in another state.
KEX_RESULT TDisService_Stop(TDisService* service);
