// TDisPsvService: start and stop of the search programme, the SNMP and SSDP
// repeat timers, and the forwarding of core library events to the application.
#include "dis/core/psv_service.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

TDisPsvService* Self(TDisService* service) { return reinterpret_cast<TDisPsvService*>(service); }

void StartSnmpTimer(TDisPsvService* self);
void StartSsdpTimer(TDisPsvService* self);

int32_t Period(TDisPsvService* self, int32_t key, const char* invalidMessage) {
  int32_t period = TDisPref_GetInt(self->service.pref, key, DIS_PREF_DEFAULT_SNMP_TIMER_PERIOD);
  if (period < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisPsvService_StartTimer", invalidMessage, period);
    period = DIS_PREF_DEFAULT_SNMP_TIMER_PERIOD;  // both defaults are 300000
  }
  return period;
}

void OnSnmpTimer(TTimerHandle, void* data) {
  auto* self = static_cast<TDisPsvService*>(data);
  self->snmpTimer = nullptr;
  if (TDisCoreLib_StartSearchSnmpDevice(self->coreLib) == KEX_E_OK) {
    KEX_LOG(KEX_LOG_INFO, "DisPsvService_SnmpTimerCallback", "start the SNMP process.");
  } else {
    KEX_LOG(KEX_LOG_ERROR, "DisPsvService_SnmpTimerCallback", "TDisCoreLib_StartSearchSnmpDevice");
    StartSnmpTimer(self);
  }
}

void OnSsdpTimer(TTimerHandle, void* data) {
  auto* self = static_cast<TDisPsvService*>(data);
  self->ssdpTimer = nullptr;
  if (TDisCoreLib_StartSearchUpnpDevice(self->coreLib) == KEX_E_OK) {
    KEX_LOG(KEX_LOG_INFO, "DisPsvService_SsdpTimerCallback", "start the UPNP process.");
  } else {
    KEX_LOG(KEX_LOG_ERROR, "DisPsvService_SsdpTimerCallback", "TDisCoreLib_StartSearchUpnpDevice");
    StartSsdpTimer(self);
  }
}

void StartSnmpTimer(TDisPsvService* self) {
  if (self->snmpTimer != nullptr) return;
  const int32_t period =
      Period(self, DIS_PREF_KEY_I_SNMP_TIMER_PERIOD, "DIS_PREF_KEY_I_SNMP_TIMER_PERIOD is invalid; [%d]");
  KEX_LOG(KEX_LOG_INFO, "TDisPsvService_StartSnmpTimer", "start SNMP timer. period=[%d]", period);
  self->snmpTimer = TDisTimer_StartTimer(self->service.base->timer, period, OnSnmpTimer, self);
  if (self->snmpTimer == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisPsvService_StartSnmpTimer", "TDisTimer_StartTimer");
}

void StartSsdpTimer(TDisPsvService* self) {
  if (self->ssdpTimer != nullptr) return;
  const int32_t period =
      Period(self, DIS_PREF_KEY_I_SSDP_TIMER_PERIOD, "DIS_PREF_KEY_I_SSDP_TIMER_PERIOD is invalid; [%d]");
  KEX_LOG(KEX_LOG_INFO, "TDisPsvService_StartSsdpTimer", "start UPnP timer. period=[%d]", period);
  self->ssdpTimer = TDisTimer_StartTimer(self->service.base->timer, period, OnSsdpTimer, self);
  if (self->ssdpTimer == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisPsvService_StartSsdpTimer", "TDisTimer_StartTimer");
}

void CancelTimer(TDisPsvService* self, TTimerHandle* timer) {
  if (*timer == nullptr) return;
  TDisTimer_CancelTimer(self->service.base->timer, *timer);
  *timer = nullptr;
}

void Forward(TDisPsvService* self, int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data) {
  if (self->eventCallback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPsvService_NotifyEvent", "callback function is not set.");
    return;
  }
  self->eventCallback(event, mac, ip, data, self->eventContext);
}

void OnCoreLibEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data, void* context) {
  auto* self = static_cast<TDisPsvService*>(context);
  switch (event) {
    case DIS_CORELIB_EVENT_DEVICE_FOUND: Forward(self, DIS_PSV_EVENT_DEVICE_FOUND, mac, ip, nullptr); break;
    case DIS_CORELIB_EVENT_DEVICE_LOST: Forward(self, DIS_PSV_EVENT_DEVICE_LOST, mac, ip, nullptr); break;
    case DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED: Forward(self, DIS_PSV_EVENT_DEVICE_DATA_NOTIFIED, mac, ip, data); break;
    case DIS_CORELIB_EVENT_SNMP_SEARCH_DONE: StartSnmpTimer(self); break;
    case DIS_CORELIB_EVENT_UPNP_SEARCH_DONE: StartSsdpTimer(self); break;
    case DIS_CORELIB_EVENT_DEVICE_SEARCH_DONE:
      if (TDisCoreLib_StartAuditDevice(self->coreLib) != KEX_E_OK) {
        KEX_LOG(KEX_LOG_ERROR, "DisPsvService_LibEventCallback", "TDisCoreLib_StartAuditDevice");
      }
      break;
    default: break;
  }
}

void OnPrefChanged(int32_t event, int32_t key, int32_t, const void*, void* context) {
  auto* self = static_cast<TDisPsvService*>(context);
  if (event != DIS_PREF_EVENT_CHANGED) return;
  TTimerHandle timer = key == DIS_PREF_KEY_I_SSDP_TIMER_PERIOD   ? self->ssdpTimer
                       : key == DIS_PREF_KEY_I_SNMP_TIMER_PERIOD ? self->snmpTimer
                                                                 : nullptr;
  if (timer == nullptr) return;
  const int32_t period = TDisPref_GetInt(self->service.pref, key, DIS_PREF_DEFAULT_SNMP_TIMER_PERIOD);
  TDisTimer_ScheduleTimer(self->service.base->timer, timer, period);
  KEX_LOG(KEX_LOG_INFO, "DisPsvService_PrefEventCallback", "timer scheduled; period=[%d]", period);
}

KEX_RESULT Start(TDisService* service) {
  TDisPsvService* self = Self(service);
  if (self->coreLib == nullptr) return KEX_E_ILLSTAT;
  TDisCoreLib_SetLibEventCallback(self->coreLib, OnCoreLibEvent, self);
  int step = 2;
  if (TDisCoreLib_Start(self->coreLib) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPsvService_Start", "TDisCoreLib_Start");
  } else if (++step, TDisCoreLib_StartSearchDevice(self->coreLib) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPsvService_Start", "TDisCoreLib_StartSearchDevice");
  } else if (++step, TDisCoreLib_StartSearchSnmpDevice(self->coreLib) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPsvService_Start", "TDisCoreLib_StartSearchSnmpDevice");
  } else if (++step, TDisCoreLib_StartSearchUpnpDevice(self->coreLib) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPsvService_Start", "TDisCoreLib_StartSearchUpnpDevice");
  } else if (++step, (self->prefListener = TDisPref_AddListener(service->pref, OnPrefChanged, self)) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPsvService_Start", "TDisPref_AddListener");
  } else {
    return KEX_E_OK;
  }
  // Undo the steps that succeeded before the failed one, last first.
  if (step > 5) TDisCoreLib_CancelSearchUpnpDevice(self->coreLib);
  if (step > 4) TDisCoreLib_CancelSearchSnmpDevice(self->coreLib);
  if (step > 3) TDisCoreLib_CancelSearchDevice(self->coreLib);
  if (step > 2) TDisCoreLib_Stop(self->coreLib);
  TDisCoreLib_SetLibEventCallback(self->coreLib, nullptr, nullptr);
  return KEX_E_GENERIC;
}

KEX_RESULT Stop(TDisService* service) {
  TDisPsvService* self = Self(service);
  if (self->prefListener != nullptr) TDisPref_DeleteListener(service->pref, self->prefListener);
  self->prefListener = nullptr;
  if (self->coreLib == nullptr) return KEX_E_OK;
  TDisCoreLib_StopAuditDevice(self->coreLib);
  CancelTimer(self, &self->ssdpTimer);
  TDisCoreLib_CancelSearchUpnpDevice(self->coreLib);
  CancelTimer(self, &self->snmpTimer);
  TDisCoreLib_CancelSearchSnmpDevice(self->coreLib);
  TDisCoreLib_CancelSearchDevice(self->coreLib);
  TDisCoreLib_Stop(self->coreLib);
  TDisCoreLib_SetLibEventCallback(self->coreLib, nullptr, nullptr);
  return KEX_E_OK;
}

KEX_RESULT Enable(TDisService* service) {
  TDisPsvService* self = Self(service);
  if (self->coreLib == nullptr) self->coreLib = DisCoreLib_New(service->base, service->pref, self->listener);
  return self->coreLib != nullptr ? KEX_E_OK : KEX_E_GENERIC;
}

KEX_RESULT Disable(TDisService* service) {
  TDisPsvService* self = Self(service);
  TDisCoreLib_Delete(self->coreLib);
  self->coreLib = nullptr;
  return KEX_E_OK;
}

}  // namespace

const char* DisPsvEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_PSV_EVENT_DEVICE_FOUND", "DIS_PSV_EVENT_DEVICE_LOST",
                                       "DIS_PSV_EVENT_DEVICE_DATA_NOTIFIED"};
  return Kex_EnumName(kNames, 3, event, "DIS_PSV_EVENT_<Unknown>");
}

TDisPsvService* DisPsvService_New(TDisBase* base, TDisPref* pref, TDisPacketListener* listener) {
  auto* self = static_cast<TDisPsvService*>(std::calloc(1, sizeof(TDisPsvService)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisPsvService_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisService_Initialize(&self->service, base, pref, DIS_SERVICE_TYPE_PASSIVE, Start, Stop, Enable, Disable)) {
    std::free(self);
    return nullptr;
  }
  self->listener = listener;
  self->coreLib = DisCoreLib_New(base, pref, listener);
  if (self->coreLib == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisPsvService_New", "DisCoreLib_New");
    TDisService_Finalize(&self->service);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisPsvService_Delete(TDisPsvService* self) {
  if (self == nullptr) return;
  if (self->service.state == DIS_SERVICE_STAT_ACTIVE) TDisService_Stop(&self->service);
  TDisCoreLib_Delete(self->coreLib);
  TDisService_Finalize(&self->service);
  std::free(self);
}

KEX_RESULT TDisPsvService_SetEventCallback(TDisPsvService* self, TDisPsvEventCallback callback, void* context) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPsvService_SetEventCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->eventCallback = callback;
  self->eventContext = context;
  return KEX_E_OK;
}

TDisCoreLib* TDisPsvService_GetCoreLib(const TDisPsvService* self) {
  return self != nullptr ? self->coreLib : nullptr;
}
