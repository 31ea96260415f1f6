// TDisPortScanData: the open / closed state of each scanned TCP port of a device.
#pragma once

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data.h"

enum : int32_t {
  DIS_PORT_STATE_OPEN = 0,    // the port accepted the probe
  DIS_PORT_STATE_CLOSED = 1,  // refused, reset or no answer in time
};

struct TDisPortState {
  int32_t port;  // 1..65535
  int32_t state;
};

struct TDisPortScanData : TDisData {
  TNetAddr ip;
  uint8_t mac[6];
  TGenericList states;  // of TDisPortState
};

typedef int32_t (*TDisPortScanDataIterateFunc)(const TNetAddr* ip, const uint8_t* mac, int32_t port,
                                               int32_t state, void* context);

TDisPortScanData* DisPortScanData_New(const TNetAddr* ip);
// Copies every port state and the MAC.
TDisPortScanData* DisPortScanData_NewCP(const TDisPortScanData* src);
void TDisPortScanData_Delete(TDisPortScanData* self);
KEX_RESULT TDisPortScanData_SetMacAddr(TDisPortScanData* self, const uint8_t mac[6]);
KEX_RESULT TDisPortScanData_AddScanState(TDisPortScanData* self, const TDisPortState* portState);
KEX_RESULT TDisPortScanData_GetAddr(const TDisPortScanData* self, TNetAddr* ip, uint8_t mac[6]);
int32_t TDisPortScanData_Iterate(const TDisPortScanData* self, TDisPortScanDataIterateFunc callback,
                                 void* context);
