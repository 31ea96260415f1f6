// TDisHttpData: never equal to another record, so every new page result for a
// known address counts as a change.
#include "dis/mgr/dis_data_http.h"

#include "dis/mgr/dis_data_pairs.h"

namespace {
#define HTML_PAIR TDisHtmlElement, &TDisHtmlElement::fName, &TDisHtmlElement::fValue

TDisData* CopyOp(const TDisData* s) { return DisHttpData_NewCP(static_cast<const TDisHttpData*>(s)); }
void DeleteOp(TDisData* s) { TDisHttpData_Delete(static_cast<TDisHttpData*>(s)); }
bool IsEqualOp(const TDisData*, const TDisData*) { return false; }

void FreeElements(TGenericList* list) {
  for (ListNode* n = TList_First(list); n != nullptr; n = TList_Next(list, n)) {
    TDisHtmlElement_Finalize(TGenericList_Item<TDisHtmlElement>(n));
  }
  TGenericList_MakeEmpty(list);
}
}  // namespace

void TDisHtmlElement_Finalize(TDisHtmlElement* self) {
  if (self == nullptr) return;
  if (self->fName == nullptr) KEX_LOG(KEX_LOG_WARN, "TDisHtmlElement_Finalize", "!self->fName");
  if (self->fValue == nullptr) KEX_LOG(KEX_LOG_WARN, "TDisHtmlElement_Finalize", "!self->fValue");
  DisData_FreeString(&self->fName);
  DisData_FreeString(&self->fValue);
}

TDisHttpData* DisHttpData_New(const TNetAddr* ip) {
  if (ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisHttpData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisHttpData>("DisHttpData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_HTTP, CopyOp, DeleteOp, IsEqualOp);
  self->ip = *ip;
  TGenericList_Initialize(&self->elements, sizeof(TDisHtmlElement));
  return self;
}

TDisHttpData* DisHttpData_NewCP(const TDisHttpData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisHttpData_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisHttpData* copy = DisHttpData_New(&src->ip);
  if (copy == nullptr) return nullptr;
  bool ok = src->realm == nullptr || TDisHttpData_SetBasicAuthInfo(copy, src->realm) == KEX_E_OK;
  copy->hasBasicAuth = src->hasBasicAuth;
  if (!ok || !DisDataPairs_Copy<HTML_PAIR>(&copy->elements, &src->elements, "DisHttpData_NewCP")) {
    TDisHttpData_Delete(copy);
    return nullptr;
  }
  return copy;
}

void TDisHttpData_Delete(TDisHttpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpData_Delete", "Invalid argument.");
    return;
  }
  FreeElements(&self->elements);
  DisData_FreeString(&self->realm);
  std::free(self);
}

KEX_RESULT TDisHttpData_SetBasicAuthInfo(TDisHttpData* self, const TString* realm) {
  if (self == nullptr || realm == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpData_SetBasicAuthInfo", "Invalid argument.");
    return KEX_E_INVAL;
  }
  TString* copy = DisData_CopyString(realm, "TDisHttpData_SetBasicAuthInfo");
  if (copy == nullptr) return KEX_E_GENERIC;
  DisData_FreeString(&self->realm);
  self->realm = copy;
  self->hasBasicAuth = 1;
  return KEX_E_OK;
}

const TString* TDisHttpData_GetBasicAuthInfo(const TDisHttpData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpData_GetBasicAuthInfo", "Invalid argument.");
    return nullptr;
  }
  return self->hasBasicAuth ? self->realm : nullptr;
}

KEX_RESULT TDisHttpData_AddElementInfo(TDisHttpData* self, const TString* name, const TString* value) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpData_AddElementInfo", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return DisDataPairs_Append<HTML_PAIR>(&self->elements, name, value, "TDisHttpData_AddElementInfo");
}

KEX_RESULT TDisHttpData_GetAddr(const TDisHttpData* self, TNetAddr* ip) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpData_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  *ip = self->ip;
  return KEX_E_OK;
}

int32_t TDisHttpData_Iterate(const TDisHttpData* self, TDisHttpDataIterateFunc callback, void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisHttpData_Iterate", "Invalid argument.");
    return 0;
  }
  for (ListNode* n = TList_First(&self->elements); n != nullptr; n = TList_Next(&self->elements, n)) {
    const TDisHtmlElement* e = TGenericList_Item<TDisHtmlElement>(n);
    int32_t rc = callback(&self->ip, e->fName, e->fValue, context);
    if (rc != 0) return rc;
  }
  return 0;
}
