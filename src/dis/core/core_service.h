// TDisCoreService: opens and closes the packet capture on the selected interface
// and owns the packet listener both core libraries register with.
#pragma once

#include "dis/core/dis_service.h"
#include "dis/mgr/packet_listener.h"

struct TDisCoreService {
  TDisService service;  // first: a TDisCoreService* is a TDisService*
  TDisPacketListener* listener;
};

TDisCoreService* DisCoreService_New(TDisBase* base, TDisPref* pref);
void TDisCoreService_Delete(TDisCoreService* self);
TDisPacketListener* TDisCoreService_GetPacketListener(const TDisCoreService* self);
