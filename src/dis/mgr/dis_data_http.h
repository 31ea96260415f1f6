// TDisHttpData: what a device's web page showed: the Basic realm when it asked
// for a login, and name/value elements (the page title and the like).
#pragma once

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data.h"

struct TDisHtmlElement {
  TString* fName;
  TString* fValue;
};
// Frees what the element holds; a missing name or value logs "!self->fName" /
// "!self->fValue" at WARN.
void TDisHtmlElement_Finalize(TDisHtmlElement* self);

struct TDisHttpData : TDisData {
  TNetAddr ip;
  uint8_t hasBasicAuth;  // 1 when a realm is set
  TString* realm;        // may be null
  TGenericList elements; // of TDisHtmlElement
};

typedef int32_t (*TDisHttpDataIterateFunc)(const TNetAddr* ip, const TString* name, const TString* value,
                                           void* context);

TDisHttpData* DisHttpData_New(const TNetAddr* ip);
// Copies flag, realm and elements.
TDisHttpData* DisHttpData_NewCP(const TDisHttpData* src);
void TDisHttpData_Delete(TDisHttpData* self);
// Stores a copy of the realm and sets the flag.
KEX_RESULT TDisHttpData_SetBasicAuthInfo(TDisHttpData* self, const TString* realm);
// The realm, or null when the page asked for no login.
const TString* TDisHttpData_GetBasicAuthInfo(const TDisHttpData* self);
KEX_RESULT TDisHttpData_AddElementInfo(TDisHttpData* self, const TString* name, const TString* value);
KEX_RESULT TDisHttpData_GetAddr(const TDisHttpData* self, TNetAddr* ip);
int32_t TDisHttpData_Iterate(const TDisHttpData* self, TDisHttpDataIterateFunc callback, void* context);
