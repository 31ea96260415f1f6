// Variable bindings kept as text, and their value list.
#include "dis/proto/snmp_mib_info.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "dis/base/kex_log.h"

bool TSnmpMibInfo_Initialize(TSnmpMibInfo* info, const char* oidText, int32_t oidLength,
                             const char* value, int32_t valueLength) {
  if (info == nullptr || oidText == nullptr || value == nullptr || valueLength < 0) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpMibInfo_Initialize", "Invalid argument.");
    return false;
  }
  std::memset(info, 0, sizeof *info);
  if (!TSnmpOid_Initialize(&info->oid, oidText, oidLength)) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpMibInfo_Initialize", "SnmpOid_New");
    return false;
  }
  info->value = String_NewSS(value, valueLength);
  if (info->value == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpMibInfo_Initialize", "String_NewSS");
    TSnmpOid_Finalize(&info->oid);
    return false;
  }
  return true;
}

bool TSnmpMibInfo_InitializeSubIds(TSnmpMibInfo* info, const uint32_t* subIds, int32_t count, const char* value,
                                   int32_t valueLength) {
  if (info == nullptr || subIds == nullptr || value == nullptr || valueLength < 0) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpMibInfo_InitializeSubIds", "Invalid argument.");
    return false;
  }
  std::memset(info, 0, sizeof *info);
  if (!TSnmpOid_InitializeSubIds(&info->oid, subIds, count)) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpMibInfo_InitializeSubIds", "SnmpOid_New");
    return false;
  }
  info->value = String_NewSS(value, valueLength);
  if (info->value == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpMibInfo_InitializeSubIds", "String_NewSS");
    TSnmpOid_Finalize(&info->oid);
    return false;
  }
  return true;
}

void TSnmpMibInfo_Finalize(TSnmpMibInfo* info) {
  if (info == nullptr) return;
  TSnmpOid_Finalize(&info->oid);
  if (info->value != nullptr) TString_Delete(info->value);
  info->value = nullptr;
}

bool SnmpMibInfo_Copy(TSnmpMibInfo* dst, const TSnmpMibInfo* src) {
  if (dst == nullptr || src == nullptr || src->oid.text == nullptr || src->value == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "SnmpMibInfo_Copy", "Invalid argument.");
    return false;
  }
  return TSnmpMibInfo_Initialize(dst, src->oid.text->data, src->oid.text->length,
                                 src->value->data, src->value->length);
}

TSnmpMibInfo* SnmpMibInfo_NewCP(const TSnmpMibInfo* src) {
  auto* info = static_cast<TSnmpMibInfo*>(std::calloc(1, sizeof(TSnmpMibInfo)));
  if (info == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "SnmpMibInfo_NewCP", "memory shortage.");
    return nullptr;
  }
  if (!SnmpMibInfo_Copy(info, src)) {
    std::free(info);
    return nullptr;
  }
  return info;
}

void TSnmpMibInfo_Delete(TSnmpMibInfo* info) {
  if (info == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSnmpMibInfo_Delete", "Invalid argument.");
    return;
  }
  TSnmpMibInfo_Finalize(info);
  std::free(info);
}

bool TSnmpMibInfoList_Initialize(TSnmpMibInfoList* list) {
  return TGenericList_Initialize(list, sizeof(TSnmpMibInfo));
}

ListNode* TSnmpMibInfoList_Append(TSnmpMibInfoList* list, const TSnmpMibInfo* info) {
  return TGenericList_Append(list, info);
}

void TSnmpMibInfoList_MakeEmpty(TSnmpMibInfoList* list) {
  if (list == nullptr) return;
  for (ListNode* n = TList_First(list); n != nullptr; n = TList_Next(list, n)) {
    TSnmpMibInfo_Finalize(TGenericList_Item<TSnmpMibInfo>(n));
  }
  TGenericList_MakeEmpty(list);
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TSnmpMibInfo>, "TSnmpMibInfo is copied with memcpy");
