// TDisSnmpWalk: the Walk kind of TDisSnmpMethod, GetNext after GetNext through
// the subtree of its object identifier. It ends when an answer leaves the
// subtree, when the agent answers an identifier not after the one asked for (a
// looping agent), or after DIS_SNMP_WALK_ANSWER_LIMIT answers.
#pragma once

#include <cstdint>

#include "dis/mgr/snmp_method.h"

// Far above any real subtree (a printer's supplies table has a few dozen objects).
enum : int32_t { DIS_SNMP_WALK_ANSWER_LIMIT = 10000 };

struct TDisSnmpWalk : TDisSnmpMethod {
  TDisSnmpMethod* current;  // the GetNext running, or null
  TSnmpMibInfo* last;       // copy of the last answer of the current GetNext, or null
  TSnmpOid* asked;          // the identifier the current GetNext asked for
  int32_t answers;          // delivered so far
  int32_t answerLimit;
};

TDisSnmpMethod* DisSnmpWalk_New(TDisSnmp* snmp, const TNetAddr* agent, const char* oid,
                                TDisSnmpMethodEventCallback eventCallback, TDisSnmpMethodItemCallback itemCallback,
                                void* owner);
KEX_RESULT TDisSnmpWalk_DoStart(TDisSnmpMethod* method);
// The most answers one walk delivers (at least 1).
KEX_RESULT TDisSnmpWalk_SetAnswerLimit(TDisSnmpMethod* method, int32_t limit);

// True when identifier b comes after a in lexicographic order of the sub-identifiers.
bool DisSnmpOid_IsAfter(const TSnmpOid* a, const TSnmpOid* b);
