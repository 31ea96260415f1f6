// The passive managers' listening, written once: registering with the packet
// listener for one record type and unregistering again, over the manager's
// `listener` and `listenHandle` fields. A manager names its log lines in one
// TDisMgrListenNames record; its Start/StopListenPacket are one-line wrappers
// (after the preconditions of its own, where it has them).
#pragma once

#include <cstdint>

#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/mgr/packet_listener.h"

struct TDisMgrListenNames {
  const char* starter;      // e.g. "TDisSmbMgr_StartListenPacket"
  const char* stopper;      // e.g. "TDisSmbMgr_StopListenPacket"
  const char* invalidText;  // WARN for a null manager, e.g. "invalid argument."
  const char* activeText;   // WARN of a second start, e.g. "SMB manager already listening packet."
  const char* idleText;     // WARN of a stop while not listening, e.g. "SMB manager not listening packet."
  const char* deleter;      // e.g. "TDisSmbMgr_Delete"
  const char* forcedText;   // WARN of a delete while listening, e.g. "SMB manager listening packet. force to quit."
};

// Registers `callback` (context: the manager) for `type` records. KEX_E_INVAL
// for a null manager or listener, KEX_E_ILLSTAT when already listening,
// KEX_E_GENERIC (ERROR "TDisPacketListener_StartListen") when refused.
template <typename Mgr>
KEX_RESULT DisMgrListen_Start(Mgr* self, const TDisMgrListenNames& names, uint32_t type,
                              TDisPacketListenerCallback callback) {
  if (self == nullptr || self->listener == nullptr) {
    KEX_LOG(KEX_LOG_WARN, names.starter, "%s", names.invalidText);
    return KEX_E_INVAL;
  }
  if (self->listenHandle != nullptr) {
    KEX_LOG(KEX_LOG_WARN, names.starter, "%s", names.activeText);
    return KEX_E_ILLSTAT;
  }
  self->listenHandle = TDisPacketListener_StartListen(self->listener, type, callback, self);
  if (self->listenHandle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, names.starter, "TDisPacketListener_StartListen");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

// Unregisters; KEX_E_INVAL for a null manager, KEX_E_ILLSTAT when not listening.
template <typename Mgr>
KEX_RESULT DisMgrListen_Stop(Mgr* self, const TDisMgrListenNames& names) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, names.stopper, "%s", names.invalidText);
    return KEX_E_INVAL;
  }
  if (self->listenHandle == nullptr) {
    KEX_LOG(KEX_LOG_WARN, names.stopper, "%s", names.idleText);
    return KEX_E_ILLSTAT;
  }
  TDisPacketListener_StopListen(self->listener, self->listenHandle);
  self->listenHandle = nullptr;
  return KEX_E_OK;
}

// The manager's delete: a manager still listening stops with WARN `forcedText`.
template <typename Mgr>
void DisMgrListen_EndForDelete(Mgr* self, const TDisMgrListenNames& names) {
  if (self->listenHandle == nullptr) return;
  KEX_LOG(KEX_LOG_WARN, names.deleter, "%s", names.forcedText);
  TDisPacketListener_StopListen(self->listener, self->listenHandle);
  self->listenHandle = nullptr;
}
