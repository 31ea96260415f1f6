// TDisMdnsData: equal when IP, MAC, host name and every list (in order) are.
#include "dis/mgr/dis_data_mdns.h"

#include <algorithm>

#include "dis/mgr/dis_data_pairs.h"

namespace {
#define MDNS_INSTANCE TDisMdnsInstance, &TDisMdnsInstance::name, &TDisMdnsInstance::type
#define MDNS_TXT TDisMdnsTxt, &TDisMdnsTxt::key, &TDisMdnsTxt::value

int32_t Cut(int32_t length) { return std::min<int32_t>(length, DIS_MDNS_TEXT_LIMIT); }

bool Same(const TString* s, const char* bytes, int32_t length) {
  return s != nullptr && s->length == length && std::memcmp(s->data, bytes, static_cast<size_t>(length)) == 0;
}

bool StringListsEqual(const TStringList* a, const TStringList* b) {
  if (a->count != b->count) return false;
  for (const ListNode *x = TList_First(a), *y = TList_First(b); x != nullptr && y != nullptr;
       x = TList_Next(a, x), y = TList_Next(b, y)) {
    if (!DisData_StringEqual(TStringList_GetItem(a, x), TStringList_GetItem(b, y))) return false;
  }
  return true;
}

template <typename E, TString* E::*kFirst, TString* E::*kSecond>
bool HasPair(const TGenericList* list, const char* a, int32_t al, const char* b, int32_t bl) {
  for (ListNode* n = TList_First(list); n != nullptr; n = TList_Next(list, n)) {
    const E* e = TGenericList_Item<E>(n);
    if (Same(e->*kFirst, a, al) && Same(e->*kSecond, b, bl)) return true;
  }
  return false;
}

// Adds (a, b) once to a bounded pair list.
template <typename E, TString* E::*kFirst, TString* E::*kSecond>
KEX_RESULT AddPair(TGenericList* list, int32_t limit, const char* a, int32_t al, const char* b, int32_t bl,
                   const char* function) {
  if (a == nullptr || b == nullptr || al < 0 || bl < 0) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return KEX_E_INVAL;
  }
  al = Cut(al);
  bl = Cut(bl);
  if (al == 0 || bl == 0) return KEX_E_IGNORED;
  if (HasPair<E, kFirst, kSecond>(list, a, al, b, bl)) return KEX_E_FOUND;
  if (list->count >= limit) return KEX_E_IGNORED;
  TString* first = String_NewSS(a, al);
  TString* second = String_NewSS(b, bl);
  const KEX_RESULT result =
      first != nullptr && second != nullptr ? DisDataPairs_Append<E, kFirst, kSecond>(list, first, second, function)
                                            : KEX_E_GENERIC;
  if (first != nullptr) TString_Delete(first);
  if (second != nullptr) TString_Delete(second);
  return result;
}

TDisData* CopyOp(const TDisData* s) { return DisMdnsData_NewCP(static_cast<const TDisMdnsData*>(s)); }
void DeleteOp(TDisData* s) { TDisMdnsData_Delete(static_cast<TDisMdnsData*>(s)); }
bool IsEqualOp(const TDisData* a, const TDisData* b) {
  auto* x = static_cast<const TDisMdnsData*>(a);
  auto* y = static_cast<const TDisMdnsData*>(b);
  return DisData_IpEqual(&x->ip, &y->ip) && DisData_MacEqual(x->mac, y->mac) &&
         DisData_StringEqual(x->hostName, y->hostName) && StringListsEqual(&x->serviceTypes, &y->serviceTypes) &&
         DisDataPairs_Equal<MDNS_INSTANCE>(&x->instances, &y->instances) &&
         DisDataPairs_Equal<MDNS_TXT>(&x->txt, &y->txt);
}

template <typename E, TString* E::*kFirst, TString* E::*kSecond>
int32_t IteratePairs(const TGenericList* list, TDisMdnsDataIterateFunc callback, void* context) {
  for (ListNode* n = TList_First(list); n != nullptr; n = TList_Next(list, n)) {
    const E* e = TGenericList_Item<E>(n);
    const int32_t result = callback(e->*kFirst, e->*kSecond, context);
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace

TDisMdnsData* DisMdnsData_New(const TNetAddr* ip) {
  if (ip == nullptr || (ip->type != KEX_NETADDR_IPV4 && ip->type != KEX_NETADDR_IPV6)) {
    KEX_LOG(KEX_LOG_WARN, "DisMdnsData_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = DisData_Alloc<TDisMdnsData>("DisMdnsData_New");
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, DIS_DATA_TYPE_MDNS, CopyOp, DeleteOp, IsEqualOp);
  self->ip = *ip;
  TStringList_Initialize(&self->serviceTypes);
  TGenericList_Initialize(&self->instances, sizeof(TDisMdnsInstance));
  TGenericList_Initialize(&self->txt, sizeof(TDisMdnsTxt));
  self->hostName = DisData_CopyString(nullptr, "DisMdnsData_New");
  if (self->hostName == nullptr) {
    TDisMdnsData_Delete(self);
    return nullptr;
  }
  return self;
}

TDisMdnsData* DisMdnsData_NewCP(const TDisMdnsData* src) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisMdnsData_NewCP", "Invalid argument.");
    return nullptr;
  }
  TDisMdnsData* copy = DisMdnsData_New(&src->ip);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->mac, src->mac, 6);
  bool changed = false;
  if (TDisMdnsData_Merge(copy, src, &changed) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisMdnsData_NewCP", "TDisMdnsData_Merge");
    TDisMdnsData_Delete(copy);
    return nullptr;
  }
  return copy;
}

void TDisMdnsData_Delete(TDisMdnsData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_Delete", "Invalid argument.");
    return;
  }
  DisData_FreeString(&self->hostName);
  TStringList_Finalize(&self->serviceTypes);
  DisDataPairs_MakeEmpty<MDNS_INSTANCE>(&self->instances);
  DisDataPairs_MakeEmpty<MDNS_TXT>(&self->txt);
  TGenericList_Finalize(&self->instances);
  TGenericList_Finalize(&self->txt);
  std::free(self);
}

KEX_RESULT TDisMdnsData_SetMacAddr(TDisMdnsData* self, const uint8_t mac[6]) {
  if (self == nullptr || mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_SetMacAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  std::memcpy(self->mac, mac, 6);
  return KEX_E_OK;
}

KEX_RESULT TDisMdnsData_SetHostName(TDisMdnsData* self, const char* bytes, int32_t length) {
  if (self == nullptr || bytes == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_SetHostName", "Invalid argument.");
    return KEX_E_INVAL;
  }
  TString* name = String_NewSS(bytes, Cut(length));
  if (name == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisMdnsData_SetHostName", "String_NewSS");
    return KEX_E_GENERIC;
  }
  DisData_FreeString(&self->hostName);
  self->hostName = name;
  return KEX_E_OK;
}

KEX_RESULT TDisMdnsData_AddServiceType(TDisMdnsData* self, const char* type, int32_t length) {
  if (self == nullptr || type == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_AddServiceType", "Invalid argument.");
    return KEX_E_INVAL;
  }
  length = Cut(length);
  if (length == 0) return KEX_E_IGNORED;
  for (ListNode* n = TList_First(&self->serviceTypes); n != nullptr; n = TList_Next(&self->serviceTypes, n)) {
    if (Same(TStringList_GetItem(&self->serviceTypes, n), type, length)) return KEX_E_FOUND;
  }
  if (self->serviceTypes.count >= DIS_MDNS_SERVICE_TYPE_LIMIT) return KEX_E_IGNORED;
  return DisData_AppendItem(&self->serviceTypes, type, length, "TDisMdnsData_AddServiceType");
}

KEX_RESULT TDisMdnsData_AddInstance(TDisMdnsData* self, const char* name, int32_t nameLength, const char* type,
                                    int32_t typeLength) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_AddInstance", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return AddPair<MDNS_INSTANCE>(&self->instances, DIS_MDNS_INSTANCE_LIMIT, name, nameLength, type, typeLength,
                                "TDisMdnsData_AddInstance");
}

KEX_RESULT TDisMdnsData_AddTxt(TDisMdnsData* self, const char* key, int32_t keyLength, const char* value,
                               int32_t valueLength) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_AddTxt", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return AddPair<MDNS_TXT>(&self->txt, DIS_MDNS_TXT_LIMIT, key, keyLength, value, valueLength, "TDisMdnsData_AddTxt");
}

KEX_RESULT TDisMdnsData_Merge(TDisMdnsData* self, const TDisMdnsData* src, bool* changed) {
  if (self == nullptr || src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_Merge", "Invalid argument.");
    return KEX_E_INVAL;
  }
  bool grew = false;
  auto note = [&grew](KEX_RESULT r) {
    if (r == KEX_E_OK) grew = true;
    return r == KEX_E_OK || r == KEX_E_FOUND || r == KEX_E_IGNORED;
  };
  if (src->hostName != nullptr && src->hostName->length > 0 && !DisData_StringEqual(self->hostName, src->hostName)) {
    if (!note(TDisMdnsData_SetHostName(self, src->hostName->data, src->hostName->length))) return KEX_E_GENERIC;
  }
  for (ListNode* n = TList_First(&src->serviceTypes); n != nullptr; n = TList_Next(&src->serviceTypes, n)) {
    const TString* t = TStringList_GetItem(&src->serviceTypes, n);
    if (!note(TDisMdnsData_AddServiceType(self, t->data, t->length))) return KEX_E_GENERIC;
  }
  for (ListNode* n = TList_First(&src->instances); n != nullptr; n = TList_Next(&src->instances, n)) {
    const auto* e = TGenericList_Item<TDisMdnsInstance>(n);
    if (!note(TDisMdnsData_AddInstance(self, e->name->data, e->name->length, e->type->data, e->type->length))) {
      return KEX_E_GENERIC;
    }
  }
  for (ListNode* n = TList_First(&src->txt); n != nullptr; n = TList_Next(&src->txt, n)) {
    const auto* e = TGenericList_Item<TDisMdnsTxt>(n);
    if (!note(TDisMdnsData_AddTxt(self, e->key->data, e->key->length, e->value->data, e->value->length))) {
      return KEX_E_GENERIC;
    }
  }
  if (changed != nullptr) *changed = grew;
  return KEX_E_OK;
}

int32_t TDisMdnsData_IterateInstances(const TDisMdnsData* self, TDisMdnsDataIterateFunc callback, void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_IterateInstances", "Invalid argument.");
    return 0;
  }
  return IteratePairs<MDNS_INSTANCE>(&self->instances, callback, context);
}

int32_t TDisMdnsData_IterateTxt(const TDisMdnsData* self, TDisMdnsDataIterateFunc callback, void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsData_IterateTxt", "Invalid argument.");
    return 0;
  }
  return IteratePairs<MDNS_TXT>(&self->txt, callback, context);
}
