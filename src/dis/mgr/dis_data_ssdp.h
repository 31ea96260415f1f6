// TDisSsdpData: an SSDP message with the MAC and IP it came from.
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

struct TDisSsdpData : TDisData {
  uint8_t mac[6];
  TNetAddr ip;
  TString* httpBody;  // the whole message text
};

TDisSsdpData* DisSsdpData_New(const uint8_t mac[6], const TNetAddr* ip, const TString* body);
TDisSsdpData* DisSsdpData_NewCP(const TDisSsdpData* src);
void TDisSsdpData_Delete(TDisSsdpData* self);
// Copies out the IP and / or MAC (either may be null).
KEX_RESULT TDisSsdpData_GetAddr(const TDisSsdpData* self, TNetAddr* ip, uint8_t mac[6]);
const TString* TDisSsdpData_GetHttpBody(const TDisSsdpData* self);
