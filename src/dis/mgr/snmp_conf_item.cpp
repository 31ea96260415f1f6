// TDisSnmpConfItemList: items own their identifier texts.
#include "dis/mgr/snmp_conf_item.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

const char* DisSnmpMethodType_Name(int32_t type) {
  static const char* const kNames[] = {"DIS_SNMP_METHOD_TYPE_GET", "DIS_SNMP_METHOD_TYPE_GETNEXT",
                                       "DIS_SNMP_METHOD_TYPE_WALK"};
  return Kex_EnumName(kNames, 3, type, "DIS_SNMP_METHOD_TYPE_<Unknown>");
}

bool TDisSnmpConfItemList_Initialize(TDisSnmpConfItemList* list) {
  return TGenericList_Initialize(list, sizeof(TDisSnmpConfItem));
}

void TDisSnmpConfItemList_MakeEmpty(TDisSnmpConfItemList* list) {
  if (list == nullptr) return;
  for (ListNode* node = TList_First(list); node != nullptr; node = TList_Next(list, node)) {
    TString_Delete(TGenericList_Item<TDisSnmpConfItem>(node)->oid);
  }
  TGenericList_MakeEmpty(list);
}

void TDisSnmpConfItemList_Finalize(TDisSnmpConfItemList* list) {
  if (list == nullptr) return;
  TDisSnmpConfItemList_MakeEmpty(list);
  TGenericList_Finalize(list);
}

TDisSnmpConfItemList* DisSnmpConfItemList_New() {
  auto* list = static_cast<TDisSnmpConfItemList*>(std::calloc(1, sizeof(TDisSnmpConfItemList)));
  if (list == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisSnmpConfItemList_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisSnmpConfItemList_Initialize(list)) {
    std::free(list);
    return nullptr;
  }
  return list;
}

void TDisSnmpConfItemList_Delete(TDisSnmpConfItemList* list) {
  if (list == nullptr) return;
  TDisSnmpConfItemList_Finalize(list);
  std::free(list);
}

KEX_RESULT TDisSnmpConfItemList_Append(TDisSnmpConfItemList* list, int32_t methodType, const char* oid) {
  if (list == nullptr || oid == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpConfItemList_Append", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisSnmpConfItem item{methodType, String_NewCS(oid)};
  if (item.oid == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpConfItemList_Append", "String_NewCS");
    return KEX_E_NOMEM;
  }
  if (TGenericList_Append(list, &item) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpConfItemList_Append", "TGenericList_Append");
    TString_Delete(item.oid);
    return KEX_E_NOMEM;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisSnmpConfItemList_CopyFrom(TDisSnmpConfItemList* dst, const TDisSnmpConfItemList* src) {
  if (dst == nullptr || src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpConfItemList_CopyFrom", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisSnmpConfItemList_MakeEmpty(dst);
  for (ListNode* node = TList_First(src); node != nullptr; node = TList_Next(src, node)) {
    const auto* item = TGenericList_Item<TDisSnmpConfItem>(node);
    const KEX_RESULT result = TDisSnmpConfItemList_Append(dst, item->methodType, item->oid->data);
    if (result != KEX_E_OK) {
      TDisSnmpConfItemList_MakeEmpty(dst);
      return result;
    }
  }
  return KEX_E_OK;
}
