// The banner records: FTP banners, SSH and Telnet banner lines of a device. The
// three kinds share one shape (IP and a list of strings) and one implementation;
// none carries a MAC, and none is ever equal to another record.
#pragma once

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/string_list.h"
#include "dis/mgr/dis_data.h"

struct TDisBannerData : TDisData {
  TNetAddr ip;
  TStringList items;  // owned strings, in arrival order
};
struct TDisFtpData : TDisBannerData {};
struct TDisSshData : TDisBannerData {};
struct TDisTelnetData : TDisBannerData {};

TDisFtpData* DisFtpData_New(const TNetAddr* ip);
// Copies every banner; a failed copy empties the new record and gives null.
TDisFtpData* DisFtpData_NewCP(const TDisFtpData* src);
void TDisFtpData_Delete(TDisFtpData* self);
// Appends a banner made of exactly these bytes.
KEX_RESULT TDisFtpData_AddItem(TDisFtpData* self, const char* bytes, int32_t length);
// The first banner, or null when there is none.
const TString* TDisFtpData_GetData(const TDisFtpData* self);
KEX_RESULT TDisFtpData_GetAddr(const TDisFtpData* self, TNetAddr* ip);

TDisSshData* DisSshData_New(const TNetAddr* ip);
TDisSshData* DisSshData_NewCP(const TDisSshData* src);
void TDisSshData_Delete(TDisSshData* self);
KEX_RESULT TDisSshData_AddItem(TDisSshData* self, const char* bytes, int32_t length);
const TStringList* TDisSshData_GetBannerList(const TDisSshData* self);
KEX_RESULT TDisSshData_GetAddr(const TDisSshData* self, TNetAddr* ip);

TDisTelnetData* DisTelnetData_New(const TNetAddr* ip);
TDisTelnetData* DisTelnetData_NewCP(const TDisTelnetData* src);
void TDisTelnetData_Delete(TDisTelnetData* self);
KEX_RESULT TDisTelnetData_AddItem(TDisTelnetData* self, const char* bytes, int32_t length);
const TStringList* TDisTelnetData_GetBannerList(const TDisTelnetData* self);
// Frees and empties the item list.
KEX_RESULT TDisTelnetData_TidyItemList(TDisTelnetData* self);
KEX_RESULT TDisTelnetData_GetAddr(const TDisTelnetData* self, TNetAddr* ip);
