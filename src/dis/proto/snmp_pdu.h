// Request PDUs of the SNMP sessions: the message-type table and the PDU builder
// (one NULL-valued variable binding per OID, in list order).
#pragma once

#include <cstdint>

#include "dis/base/tlist.h"
#include "dis/proto/snmp_oid.h"

struct snmp_pdu;

// Message types (index -> PDU type sent).
enum TSnmpMsgType : int32_t {
  SNMP_MSG_TYPE_GET = 0,       // GetRequest 0xA0
  SNMP_MSG_TYPE_GETBULK = 1,   // GetBulkRequest 0xA5
  SNMP_MSG_TYPE_GETNEXT = 2,   // GetNextRequest 0xA1
  SNMP_MSG_TYPE_INFORM = 3,    // InformRequest 0xA6
  SNMP_MSG_TYPE_REPORT = 4,    // Report 0xA8
  SNMP_MSG_TYPE_RESPONSE = 5,  // Response 0xA2
  SNMP_MSG_TYPE_SET = 6,       // SetRequest 0xA3
  SNMP_MSG_TYPE_TRAP = 7,      // Trap 0xA4
  SNMP_MSG_TYPE_TRAP2 = 8,     // SNMPv2-Trap 0xA7
  SNMP_MSG_TYPE_MAX = 8,
};
// The PDU type byte of a message type, or -1 outside 0..8.
int32_t SnmpMsgType_PduType(int32_t msgType);

// TSnmpOidList: pointer list of TSnmpOid owned by the list's holder.
typedef TList TSnmpOidList;
bool TSnmpOidList_Initialize(TSnmpOidList* list);
ListNode* TSnmpOidList_Append(TSnmpOidList* list, TSnmpOid* oid);
// Deletes every OID and empties the list.
void TSnmpOidList_MakeEmpty(TSnmpOidList* list);

// A Net-SNMP PDU of the message type with the list's OIDs, or null (logged).
snmp_pdu* SnmpPdu_New(int32_t msgType, const TSnmpOidList* oids);
// Adds the OIDs to an already created PDU; false (logged) on failure.
bool TSnmpPdu_Initialize(snmp_pdu* pdu, const TSnmpOidList* oids);
