// TDisArpData: a device seen in an ARP packet (sender MAC and IP).
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data.h"

struct TDisArpData : TDisData {
  uint8_t mac[6];
  TNetAddr ip;
};

TDisArpData* DisArpData_New(const uint8_t mac[6], const TNetAddr* ip);
TDisArpData* DisArpData_NewCP(const TDisArpData* src);
void TDisArpData_Delete(TDisArpData* self);
// Copies out the IP and / or MAC (either may be null).
KEX_RESULT TDisArpData_GetAddr(const TDisArpData* self, TNetAddr* ip, uint8_t mac[6]);
