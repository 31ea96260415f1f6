// TDisWsdData: equal when IP, MAC, endpoint, types, XAddrs and the fields (in order) are.
#include "dis/mgr/dis_data_wsd.h"

#include "dis/mgr/dis_data_pairs.h"

namespace {
#define WSD_FIELD TDisWsdField, &TDisWsdField::name, &TDisWsdField::value

TDisData* CopyOp(const TDisData* s) { return DisWsdData_NewCP(static_cast<const TDisWsdData*>(s)); }
void DeleteOp(TDisData* s) { TDisWsdData_Delete(static_cast<TDisWsdData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisWsdData*>(a);
  auto* y = static_cast<const TDisWsdData*>(b);
  return DisData_IpEqual(&x->ip, &y->ip) && DisData_MacEqual(x->mac, y->mac) &&
         DisData_StringEqual(x->endpoint, y->endpoint) && DisData_StringEqual(x->types, y->types) &&
         DisData_StringEqual(x->xaddrs, y->xaddrs) && DisDataPairs_Equal<WSD_FIELD>(&x->fields, &y->fields);
}

// Replaces a slot with a copy of text when text is given, not empty and different.
KEX_RESULT SetText(TString** slot, const char* text, bool* changed) {
  if (text == nullptr || *text == '\0' || (*slot != nullptr && std::strcmp((*slot)->data, text) == 0)) {
    return KEX_E_OK;
  }
  TString* copy = String_NewCS(text);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisWsdData_SetEndpoint", "String_NewCS");
    return KEX_E_GENERIC;
  }
  DisData_FreeString(slot);
  *slot = copy;
  if (changed != nullptr) *changed = true;
  return KEX_E_OK;
}

}  // namespace

TDisWsdData* DisWsdData_New(const TNetAddr* ip) {
  if (ip == nullptr || (ip->type != KEX_NETADDR_IPV4 && ip->type != KEX_NETADDR_IPV6)) {
    KEX_LOG(KEX_LOG_WARN, "DisWsdData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisWsdData>("DisWsdData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_WSD, CopyOp, DeleteOp, IsEqualOp);
  self->ip = *ip;
  TGenericList_Initialize(&self->fields, sizeof(TDisWsdField));
  self->endpoint = DisData_CopyString(nullptr, "DisWsdData_New");
  self->types = DisData_CopyString(nullptr, "DisWsdData_New");
  self->xaddrs = DisData_CopyString(nullptr, "DisWsdData_New");
  if (self->endpoint == nullptr || self->types == nullptr || self->xaddrs == nullptr) {
    TDisWsdData_Delete(self);
    return nullptr;
  }
  return self;
}

TDisWsdData* DisWsdData_NewCP(const TDisWsdData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisWsdData_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisWsdData* copy = DisWsdData_New(&src->ip);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->mac, src->mac, 6);
  if (TDisWsdData_Merge(copy, src, nullptr) != KEX_E_OK) {
    TDisWsdData_Delete(copy);
    return nullptr;
  }
  return copy;
}

void TDisWsdData_Delete(TDisWsdData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdData_Delete", "Invalid argument.");
    return;
  }
  DisData_FreeString(&self->endpoint);
  DisData_FreeString(&self->types);
  DisData_FreeString(&self->xaddrs);
  DisDataPairs_MakeEmpty<WSD_FIELD>(&self->fields);
  TGenericList_Finalize(&self->fields);
  std::free(self);
}

KEX_RESULT TDisWsdData_SetMacAddr(TDisWsdData* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdData_SetMacAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(self->mac, mac, 6);
  return KEX_E_OK;
}

KEX_RESULT TDisWsdData_SetEndpoint(TDisWsdData* self, const char* endpoint, const char* types, const char* xaddrs) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdData_SetEndpoint", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (SetText(&self->endpoint, endpoint, nullptr) != KEX_E_OK || SetText(&self->types, types, nullptr) != KEX_E_OK ||
      SetText(&self->xaddrs, xaddrs, nullptr) != KEX_E_OK) {
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisWsdData_AddField(TDisWsdData* self, const char* name, const char* value) {
  if (self == nullptr || name == nullptr || value == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdData_AddField", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (*name == '\0' || *value == '\0') return KEX_E_IGNORED;
  if (TDisWsdData_GetField(self, name) != nullptr) return KEX_E_FOUND;
  if (self->fields.count >= DIS_WSD_FIELD_LIMIT) return KEX_E_IGNORED;
  TString* n = String_NewCS(name);
  TString* v = String_NewCS(value);
  const KEX_RESULT result = n != nullptr && v != nullptr
                                ? DisDataPairs_Append<WSD_FIELD>(&self->fields, n, v, "TDisWsdData_AddField")
                                : KEX_E_GENERIC;
  if (n != nullptr) TString_Delete(n);
  if (v != nullptr) TString_Delete(v);
  return result;
}

const TString* TDisWsdData_GetField(const TDisWsdData* self, const char* name) {
  if (self == nullptr || name == nullptr) return nullptr;
  for (ListNode* n = TList_First(&self->fields); n != nullptr; n = TList_Next(&self->fields, n)) {
    const auto* f = TGenericList_Item<TDisWsdField>(n);
    if (std::strcmp(f->name->data, name) == 0) return f->value;
  }
  return nullptr;
}

KEX_RESULT TDisWsdData_Merge(TDisWsdData* self, const TDisWsdData* src, bool* changed) {
  if (self == nullptr || src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdData_Merge", "Invalid argument.");
    return KEX_E_INVAL;
  }
  bool grew = false;
  if (SetText(&self->endpoint, src->endpoint->data, &grew) != KEX_E_OK ||
      SetText(&self->types, src->types->data, &grew) != KEX_E_OK ||
      SetText(&self->xaddrs, src->xaddrs->data, &grew) != KEX_E_OK) {
    return KEX_E_GENERIC;
  }
  for (ListNode* n = TList_First(&src->fields); n != nullptr; n = TList_Next(&src->fields, n)) {
    const auto* f = TGenericList_Item<TDisWsdField>(n);
    const KEX_RESULT r = TDisWsdData_AddField(self, f->name->data, f->value->data);
    if (r == KEX_E_OK) grew = true;
    else if (r != KEX_E_FOUND && r != KEX_E_IGNORED) return KEX_E_GENERIC;
  }
  if (changed != nullptr) *changed = grew;
  return KEX_E_OK;
}

int32_t TDisWsdData_IterateFields(const TDisWsdData* self, TDisWsdDataIterateFunc callback, void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdData_IterateFields", "Invalid argument.");
    return 0;
  }
  for (ListNode* n = TList_First(&self->fields); n != nullptr; n = TList_Next(&self->fields, n)) {
    const auto* f = TGenericList_Item<TDisWsdField>(n);
    const int32_t r = callback(f->name, f->value, context);
    if (r != 0) return r;
  }
  return 0;
}
