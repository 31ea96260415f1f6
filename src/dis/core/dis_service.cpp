// TDisService: initialisation and the two state transitions every service shares.
#include "dis/core/dis_service.h"

#include "dis/base/kex_log.h"

const char* DisServiceType_Name(int32_t type) {
  static const char* const kNames[] = {"DIS_SERVICE_TYPE_CORE", "DIS_SERVICE_TYPE_ACTIVE", "DIS_SERVICE_TYPE_PASSIVE"};
  return Kex_EnumName(kNames, 3, type, "DIS_SERVICE_TYPE_<Unknown>");
}

const char* DisServiceStat_Name(int32_t stat) {
  static const char* const kNames[] = {"DIS_SERVICE_STAT_INACTIVE", "DIS_SERVICE_STAT_ACTIVE",
                                       "DIS_SERVICE_STAT_DISABLED"};
  return Kex_EnumName(kNames, 3, stat, "DIS_SERVICE_STAT_<Unknown>");
}

bool TDisService_Initialize(TDisService* service, TDisBase* base, TDisPref* pref, int32_t type,
                            TDisServiceHandler start, TDisServiceHandler stop, TDisServiceHandler enable,
                            TDisServiceHandler disable) {
  if (service == nullptr || base == nullptr || pref == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisService_Initialize", "invalid argument.");
    return false;
  }
  if (start == nullptr || stop == nullptr || enable == nullptr || disable == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisService_Initialize", "invalid handler.");
    return false;
  }
  service->base = base;
  service->pref = pref;
  service->type = type;
  service->state = DIS_SERVICE_STAT_INACTIVE;
  service->start = start;
  service->stop = stop;
  service->enable = enable;
  service->disable = disable;
  KEX_LOG(KEX_LOG_INFO, "TDisService_Initialize", "service is initialized; [%s]", DisServiceType_Name(type));
  return true;
}

void TDisService_Finalize(TDisService* service) {
  if (service == nullptr) return;
  KEX_LOG(KEX_LOG_INFO, "TDisService_Finalize", "service is finalized; [%s]", DisServiceType_Name(service->type));
}

KEX_RESULT TDisService_Start(TDisService* service) {
  if (service == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisService_Start", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (service->state != DIS_SERVICE_STAT_INACTIVE) {
    KEX_LOG(KEX_LOG_WARN, "TDisService_Start", "service(%s) is invalid state; stat=[%s]",
            DisServiceType_Name(service->type), DisServiceStat_Name(service->state));
    return KEX_E_ILLSTAT;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisService_Start", "service(%s) started.", DisServiceType_Name(service->type));
  const KEX_RESULT result = service->start(service);
  if (result == KEX_E_OK) service->state = DIS_SERVICE_STAT_ACTIVE;
  return result;
}

KEX_RESULT TDisService_Stop(TDisService* service) {
  if (service == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisService_Stop", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (service->state != DIS_SERVICE_STAT_ACTIVE) {
    KEX_LOG(KEX_LOG_WARN, "TDisService_Stop", "service(%s) is invalid state; stat=[%s]",
            DisServiceType_Name(service->type), DisServiceStat_Name(service->state));
    return KEX_E_ILLSTAT;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisService_Stop", "service(%s) stopped.", DisServiceType_Name(service->type));
  const KEX_RESULT result = service->stop(service);
  if (result == KEX_E_OK) service->state = DIS_SERVICE_STAT_INACTIVE;
  return result;
}
