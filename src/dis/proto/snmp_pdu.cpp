// Building request PDUs with Net-SNMP.
#include "dis/proto/snmp_pdu.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "dis/base/kex_log.h"

int32_t SnmpMsgType_PduType(int32_t msgType) {
  static const int32_t kPduTypes[] = {
      SNMP_MSG_GET,    SNMP_MSG_GETBULK, SNMP_MSG_GETNEXT, SNMP_MSG_INFORM, SNMP_MSG_REPORT,
      SNMP_MSG_RESPONSE, SNMP_MSG_SET,   SNMP_MSG_TRAP,    SNMP_MSG_TRAP2,
  };
  if (msgType < 0 || msgType > SNMP_MSG_TYPE_MAX) return -1;
  return kPduTypes[msgType];
}

bool TSnmpOidList_Initialize(TSnmpOidList* list) { return TList_Initialize(list); }

ListNode* TSnmpOidList_Append(TSnmpOidList* list, TSnmpOid* oid) {
  return TList_InsertAfter(list, oid);
}

void TSnmpOidList_MakeEmpty(TSnmpOidList* list) {
  if (list == nullptr) return;
  for (ListNode* n = TList_First(list); n != nullptr; n = TList_Next(list, n)) {
    TSnmpOid_Delete(static_cast<TSnmpOid*>(TList_GetItem(list, n)));
  }
  TList_MakeEmpty(list);
}

bool TSnmpPdu_Initialize(snmp_pdu* pdu, const TSnmpOidList* oids) {
  if (pdu == nullptr || oids == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TSnmpPdu_Initialize", "Invalid OID.");
    return false;
  }
  for (ListNode* n = TList_First(oids); n != nullptr; n = TList_Next(oids, n)) {
    auto* item = static_cast<const TSnmpOid*>(TList_GetItem(oids, n));
    ::oid name[SNMP_OID_MAX_LEN];
    for (int32_t i = 0; i < item->count; ++i) name[i] = item->subIds[i];
    if (snmp_add_null_var(pdu, name, static_cast<size_t>(item->count)) == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "TSnmpPdu_Initialize", "snmp_add_null_var");
      return false;
    }
  }
  return true;
}

snmp_pdu* SnmpPdu_New(int32_t msgType, const TSnmpOidList* oids) {
  int32_t pduType = SnmpMsgType_PduType(msgType);
  if (pduType < 0) {
    KEX_LOG(KEX_LOG_ERROR, "SnmpPdu_New", "Invalid argument.");
    return nullptr;
  }
  if (oids == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "SnmpPdu_New", "Invalid OID.");
    return nullptr;
  }
  snmp_pdu* pdu = snmp_pdu_create(pduType);
  if (pdu == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "SnmpPdu_New", "snmp_pdu_create");
    return nullptr;
  }
  if (!TSnmpPdu_Initialize(pdu, oids)) {
    snmp_free_pdu(pdu);
    return nullptr;
  }
  return pdu;
}
