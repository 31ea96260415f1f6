// TDisPsvService: the passive service. Runs a core library with the full search
// programme (sweep, SNMP and UPnP searches, audit after the sweep, searches
// repeated on timers) and forwards found, lost and data events to the application.
#pragma once

#include "dis/base/timer.h"
#include "dis/core/core_lib.h"
#include "dis/core/dis_service.h"

enum : int32_t {
  DIS_PSV_EVENT_DEVICE_FOUND = 0,
  DIS_PSV_EVENT_DEVICE_LOST = 1,
  DIS_PSV_EVENT_DEVICE_DATA_NOTIFIED = 2,
};
const char* DisPsvEvent_Name(int32_t event);  // "DIS_PSV_EVENT_<Unknown>" outside

// An application event: the record (DATA_NOTIFIED only) is valid during the call.
typedef void (*TDisPsvEventCallback)(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data,
                                     void* context);

struct TDisPsvService {
  TDisService service;  // first
  TDisPacketListener* listener;  // the core service's, shared
  TDisCoreLib* coreLib;
  TDisPsvEventCallback eventCallback;
  void* eventContext;
  TTimerHandle snmpTimer;
  TTimerHandle ssdpTimer;
  ListNode* prefListener;
};

TDisPsvService* DisPsvService_New(TDisBase* base, TDisPref* pref, TDisPacketListener* listener);
void TDisPsvService_Delete(TDisPsvService* self);
KEX_RESULT TDisPsvService_SetEventCallback(TDisPsvService* self, TDisPsvEventCallback callback, void* context);
// The core library the service runs (for tools and tests that look inside).
TDisCoreLib* TDisPsvService_GetCoreLib(const TDisPsvService* self);
