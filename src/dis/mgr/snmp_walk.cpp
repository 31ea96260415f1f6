// TDisSnmpWalk: one GetNext at a time from the walk's identifier, each next one
// from the previous answer, until the subtree ends or a bound is reached.
#include "dis/mgr/snmp_walk.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

TDisSnmpWalk* AsWalk(TDisSnmpMethod* method) { return static_cast<TDisSnmpWalk*>(method); }

void DropCurrent(TDisSnmpWalk* walk) {
  if (walk->current != nullptr) TDisSnmpMethod_Delete(walk->current);
  walk->current = nullptr;
  if (walk->last != nullptr) TSnmpMibInfo_Delete(walk->last);
  walk->last = nullptr;
}

void End(TDisSnmpWalk* walk, int32_t result) {
  walk->eventCallback(walk, result, walk->owner);  // may delete the walk
}

void OnStepItem(TDisSnmpMethod*, const TSnmpMibInfo* info, void* owner) {
  auto* walk = static_cast<TDisSnmpWalk*>(owner);
  TSnmpMibInfo* copy = SnmpMibInfo_NewCP(info);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpWalk_DoStart", "SnmpMibInfo_NewCP");
    return;
  }
  if (walk->last != nullptr) TSnmpMibInfo_Delete(walk->last);
  walk->last = copy;
}

KEX_RESULT StartStep(TDisSnmpWalk* walk, const TSnmpOid* from);

void OnStepEvent(TDisSnmpMethod*, int32_t result, void* owner) {
  auto* walk = static_cast<TDisSnmpWalk*>(owner);
  TSnmpMibInfo* answer = walk->last;
  walk->last = nullptr;
  DropCurrent(walk);  // the finished GetNext goes before the next starts
  int32_t end = -1;
  if (result != DIS_SNMP_METHOD_RESULT_DONE) {
    end = result;
  } else if (answer == nullptr || !TSnmpOid_IsInSubtree(walk->oid, &answer->oid)) {
    KEX_LOG(KEX_LOG_INFO, "TDisSnmpWalk_DoStart", "walk done; answers=[%d]", walk->answers);
    end = DIS_SNMP_METHOD_RESULT_DONE;
  } else if (!DisSnmpOid_IsAfter(walk->asked, &answer->oid)) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpWalk_DoStart", "walk ended; identifier not increasing. oid=[%s] answers=[%d]",
            answer->oid.text->data, walk->answers);
    end = DIS_SNMP_METHOD_RESULT_FAILED;
  } else {
    walk->itemCallback(walk, answer, walk->owner);
    if (++walk->answers >= walk->answerLimit) {
      KEX_LOG(KEX_LOG_WARN, "TDisSnmpWalk_DoStart", "walk ended; too many answers. limit=[%d]", walk->answerLimit);
      end = DIS_SNMP_METHOD_RESULT_FAILED;
    } else if (StartStep(walk, &answer->oid) != KEX_E_OK) {
      end = DIS_SNMP_METHOD_RESULT_FAILED;
    }
  }
  if (answer != nullptr) TSnmpMibInfo_Delete(answer);
  if (end >= 0) End(walk, end);
}

KEX_RESULT StartStep(TDisSnmpWalk* walk, const TSnmpOid* from) {
  TSnmpOid* asked = SnmpOid_NewCP(from);
  TDisSnmpMethod* step = asked != nullptr ? DisSnmpGetNext_New(walk->snmp, walk->agent, from->text->data,
                                                               OnStepEvent, OnStepItem, walk)
                                          : nullptr;
  if (step == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpWalk_DoStart", "DisSnmpGetNext_New");
    if (asked != nullptr) TSnmpOid_Delete(asked);
    return KEX_E_GENERIC;
  }
  TDisSnmpMethod_SetSessionLimits(step, walk->timeLimitMs, walk->retries);
  if (TDisSnmpMethod_Start(step) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisSnmpWalk_DoStart", "TDisSnmpMethod_Start");
    TDisSnmpMethod_Delete(step);
    TSnmpOid_Delete(asked);
    return KEX_E_GENERIC;
  }
  if (walk->asked != nullptr) TSnmpOid_Delete(walk->asked);
  walk->asked = asked;
  walk->current = step;
  return KEX_E_OK;
}

KEX_RESULT CancelWalk(TDisSnmpMethod* method) {
  TDisSnmpWalk* walk = AsWalk(method);
  if (walk->current == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisSnmpMethod_Cancel", "no current method.");
    return KEX_E_IGNORED;
  }
  TDisSnmpMethod_Cancel(walk->current);
  DropCurrent(walk);
  return KEX_E_OK;
}

void DeleteWalk(TDisSnmpMethod* method) {
  TDisSnmpWalk* walk = AsWalk(method);
  DropCurrent(walk);
  if (walk->asked != nullptr) TSnmpOid_Delete(walk->asked);
  TDisSnmpMethod_Finalize(walk);
  std::free(walk);
}

}  // namespace

bool DisSnmpOid_IsAfter(const TSnmpOid* a, const TSnmpOid* b) {
  if (a == nullptr || b == nullptr) return false;
  const int32_t common = a->count < b->count ? a->count : b->count;
  for (int32_t i = 0; i < common; ++i) {
    if (a->subIds[i] != b->subIds[i]) return b->subIds[i] > a->subIds[i];
  }
  return b->count > a->count;
}

TDisSnmpMethod* DisSnmpWalk_New(TDisSnmp* snmp, const TNetAddr* agent, const char* oid,
                                TDisSnmpMethodEventCallback eventCallback, TDisSnmpMethodItemCallback itemCallback,
                                void* owner) {
  auto* walk = static_cast<TDisSnmpWalk*>(std::calloc(1, sizeof(TDisSnmpWalk)));
  if (walk == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisSnmpWalk_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisSnmpMethod_Initialize(walk, snmp, DIS_SNMP_METHOD_TYPE_WALK, agent, oid, eventCallback, itemCallback,
                                 owner, "DisSnmpWalk_New")) {
    std::free(walk);
    return nullptr;
  }
  walk->start = TDisSnmpWalk_DoStart;
  walk->cancel = CancelWalk;
  walk->del = DeleteWalk;
  walk->answerLimit = DIS_SNMP_WALK_ANSWER_LIMIT;
  return walk;
}

KEX_RESULT TDisSnmpWalk_DoStart(TDisSnmpMethod* method) {
  if (method == nullptr || method->methodType != DIS_SNMP_METHOD_TYPE_WALK || AsWalk(method)->current != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpWalk_DoStart", "Invalid argument.");
    return KEX_E_INVAL;
  }
  TDisSnmpWalk* walk = AsWalk(method);
  KEX_LOG(KEX_LOG_INFO, "TDisSnmpWalk_DoStart", "SNMP method started; method=[%s]",
          DisSnmpMethodType_Name(walk->methodType));
  walk->answers = 0;
  return StartStep(walk, walk->oid);
}

KEX_RESULT TDisSnmpWalk_SetAnswerLimit(TDisSnmpMethod* method, int32_t limit) {
  if (method == nullptr || method->methodType != DIS_SNMP_METHOD_TYPE_WALK || limit < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisSnmpWalk_SetAnswerLimit", "Invalid argument.");
    return KEX_E_INVAL;
  }
  AsWalk(method)->answerLimit = limit;
  return KEX_E_OK;
}
