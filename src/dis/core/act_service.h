// TDisActService: the active service. Runs its own core library with the ARP
// audit only and records what it learns per device in a TDisActDB, through a
// data manager (the database) and a task manager (the core library's events).
#pragma once

#include "dis/core/act_db.h"
#include "dis/core/core_lib.h"
#include "dis/core/dis_service.h"

struct TDisActDataMgr {
  TDisActDB* db;
};

struct TDisActTaskMgr {
  TDisActDataMgr* dataMgr;  // not owned
};

struct TDisActService {
  TDisService service;  // first
  TDisPacketListener* listener;  // the core service's, shared
  TDisCoreLib* coreLib;
  TDisActDataMgr* dataMgr;
  TDisActTaskMgr* taskMgr;
};

TDisActService* DisActService_New(TDisBase* base, TDisPref* pref, TDisPacketListener* listener);
void TDisActService_Delete(TDisActService* self);

bool TDisActDataMgr_IsRegistered(const TDisActDataMgr* self, const TNetAddr* ip);
// The core library's events and collect statuses, entered into the database.
void DisActTaskMgr_LibEventCallback(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data,
                                    void* context);
void DisActTaskMgr_CollectStatusCallback(int32_t status, const uint8_t* mac, const TNetAddr* ip, int32_t kind,
                                         const DisPortScanCollectStatus* extra, void* context);
