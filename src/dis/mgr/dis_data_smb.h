// TDisSmbData: an SMB browser announcement: host name, OS version, server roles.
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

struct TDisSmbData : TDisData {
  uint8_t mac[6];
  TNetAddr ip;
  TString* hostName;
  uint8_t osMajorVer;
  uint8_t osMinorVer;
  uint32_t serverType;
};

TDisSmbData* DisSmbData_New(const uint8_t mac[6], const TNetAddr* ip, const TString* hostName,
                            uint8_t osMajorVer, uint8_t osMinorVer, uint32_t serverType);
TDisSmbData* DisSmbData_NewCP(const TDisSmbData* src);
void TDisSmbData_Delete(TDisSmbData* self);
KEX_RESULT TDisSmbData_GetAddr(const TDisSmbData* self, TNetAddr* ip, uint8_t mac[6]);
const TString* TDisSmbData_GetHostName(const TDisSmbData* self);
// Any output may be null.
KEX_RESULT TDisSmbData_GetPlatformInfo(const TDisSmbData* self, uint8_t* osMajorVer, uint8_t* osMinorVer,
                                       uint32_t* serverType);
