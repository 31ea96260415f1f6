// TDisPortScanMgrTask: one probe at a time over the task's own port list; each
// result goes into the record and to the manager, then the next port follows.
#include "dis/mgr/port_scan_mgr_task.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/proto/syn_scanner.h"

namespace {

const char* const kModeNames[] = {"DIS_PORTSCAN_MODE_TCPSCAN", "DIS_PORTSCAN_MODE_SYNSCAN"};

bool IsIpAddr(const TNetAddr* ip) {
  return ip != nullptr && (ip->type == KEX_NETADDR_IPV4 || ip->type == KEX_NETADDR_IPV6);
}

void Free(TDisPortScanMgrTask* task) {
  if (task->handle != nullptr) {
    TDisPortScanner_CancelScan(task->engine, task->handle);
    task->handle = nullptr;
  }
  if (task->scanner != nullptr) {
    TPortScanner_Release(task->scanner);
    task->scanner = nullptr;
  }
  if (task->data != nullptr) TDisPortScanData_Delete(task->data);
  TIntList_Finalize(&task->ports);
  TString_Finalize(&task->nicId);
  std::free(task);
}

// Tells the manager; false when the task was deleted meanwhile (it is then freed).
bool Notify(TDisPortScanMgrTask* task, int32_t event, const TDisPortState* state, const TDisPortScanData* data) {
  task->inEvent = true;
  if (task->completion != nullptr) task->completion(task, event, state, data, task->mgr);
  task->inEvent = false;
  if (!task->doomed) return true;
  Free(task);
  return false;
}

TPortScanner* MakeScanner(TDisPortScanMgrTask* task, uint16_t port) {
  if (task->mode == DIS_PORTSCAN_MODE_SYNSCAN) {
    TSynPortScanner* syn = SynPortScanner_New(task->targetMac, &task->targetAddr, port, task->localMac,
                                              &task->localAddr, task->nicId.data);
    return syn != nullptr ? &syn->base : nullptr;
  }
  TTcpPortScanner* tcp = TcpPortScanner_New(&task->targetAddr, port);
  return tcp != nullptr ? &tcp->base : nullptr;
}

}  // namespace

const char* DisPortScanMode_Name(int32_t mode) {
  return Kex_EnumName(kModeNames, 2, mode, "DIS_PORTSCAN_MODE_<Unknown>");
}

TDisPortScanMgrTask* DisPortScanMgrTask_New(TDisPortScanner* engine, int32_t mode, const TString* nicId,
                                            const uint8_t* localMac, const TNetAddr* localAddr,
                                            const TNetAddr* target, const uint8_t* targetMac, const TIntList* ports,
                                            TDisPortScanMgrTaskCompletion completion, void* mgr) {
  if (engine == nullptr || !IsIpAddr(target) || ports == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgrTask_Initialize", "invalid argument.");
    return nullptr;
  }
  if (mode == DIS_PORTSCAN_MODE_SYNSCAN) {
    if (nicId == nullptr || nicId->length == 0) {
      KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgrTask_Initialize", "NIC ID is invalid.");
      return nullptr;
    }
    if (localMac == nullptr) {
      KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgrTask_Initialize", "Local MAC address is invalid.");
      return nullptr;
    }
    if (!IsIpAddr(localAddr)) {
      KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgrTask_Initialize", "Local Net address is invalid.");
      return nullptr;
    }
  } else if (mode != DIS_PORTSCAN_MODE_TCPSCAN) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgrTask_Initialize", "invalid portscan mode.");
    return nullptr;
  }
  auto* task = static_cast<TDisPortScanMgrTask*>(std::calloc(1, sizeof(TDisPortScanMgrTask)));
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TDisPortScanMgrTask_Initialize", "memory shortage.");
    return nullptr;
  }
  const bool named = nicId != nullptr && nicId->data != nullptr;
  if (!TIntList_Initialize(&task->ports) ||
      !TString_Initialize(&task->nicId, named ? nicId->data : nullptr, named ? nicId->length : 0)) {
    TIntList_Finalize(&task->ports);
    std::free(task);
    return nullptr;
  }
  task->engine = engine;
  task->mode = mode;
  if (localMac != nullptr) std::memcpy(task->localMac, localMac, 6);
  if (IsIpAddr(localAddr)) task->localAddr = *localAddr;
  task->targetAddr = *target;
  if (targetMac != nullptr) std::memcpy(task->targetMac, targetMac, 6);
  task->completion = completion;
  task->mgr = mgr;
  bool ok = true;
  for (ListNode* n = TList_First(ports); ok && n != nullptr; n = TList_Next(ports, n))
    ok = TIntList_Append(&task->ports, TIntList_GetValue(ports, n)) != nullptr;
  task->data = ok ? DisPortScanData_New(target) : nullptr;
  if (task->data == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgrTask_Initialize", "DisPortScanData_New");
    Free(task);
    return nullptr;
  }
  if (targetMac != nullptr) TDisPortScanData_SetMacAddr(task->data, targetMac);
  return task;
}

void TDisPortScanMgrTask_Delete(TDisPortScanMgrTask* task) {
  if (task == nullptr) return;
  if (task->inEvent) {
    // Freed by the completion call that is running once it returns; stop the
    // probe now so nothing of the task runs on.
    task->doomed = true;
    return;
  }
  Free(task);
}

KEX_RESULT TDisPortScanMgrTask_DoPortScan(TDisPortScanMgrTask* task) {
  if (task == nullptr || task->current == nullptr) return KEX_E_INVAL;
  const int32_t port = TIntList_GetValue(&task->ports, task->current);
  task->scanner = MakeScanner(task, static_cast<uint16_t>(port));
  if (task->scanner == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgrTask_DoPortScan", "failed to make a port scanner; port=[%d]", port);
    return KEX_E_GENERIC;
  }
  task->handle = TDisPortScanner_StartScan(task->engine, task->scanner, DisPortScanMgrTask_PortScannerEventCallback,
                                           task);
  if (task->handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgrTask_DoPortScan", "TDisPortScanner_StartScan");
    TPortScanner_Release(task->scanner);
    task->scanner = nullptr;
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

KEX_RESULT TDisPortScanMgrTask_Start(TDisPortScanMgrTask* task) {
  if (task == nullptr) return KEX_E_INVAL;
  task->current = TList_First(&task->ports);
  if (task->current == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgrTask_Start", "port list is empty.");
    return KEX_E_ILLSTAT;
  }
  return TDisPortScanMgrTask_DoPortScan(task) == KEX_E_OK ? KEX_E_OK : KEX_E_GENERIC;
}

void DisPortScanMgrTask_PortScannerEventCallback(int32_t kind, TPortScanner* scanner, ListNode* /*handle*/,
                                                 void* data) {
  auto* task = static_cast<TDisPortScanMgrTask*>(data);
  if (task == nullptr) return;
  TNetAddr addr{};
  uint16_t port = 0;
  TPortScanner_GetRemoteAddrPort(scanner, &addr, &port);
  TPortScanner_Release(scanner);
  task->scanner = nullptr;
  task->handle = nullptr;  // the engine has let go of it

  int32_t state = -1;
  if (kind == PORT_SCAN_OPEN) state = DIS_PORT_STATE_OPEN;
  if (kind == PORT_SCAN_NOT_OPEN || kind == PORT_SCAN_FAILURE) state = DIS_PORT_STATE_CLOSED;
  if (state >= 0) {
    const TDisPortState portState{port, state};
    if (TDisPortScanData_AddScanState(task->data, &portState) != KEX_E_OK)
      KEX_LOG(KEX_LOG_ERROR, "DisPortScanMgrTask_PortScannerEventCallback", "TDisPortScanData_AddScanState");
    if (!Notify(task, DIS_PORTSCAN_MGR_TASK_PORT_SCANNED, &portState, nullptr)) return;
  } else {
    KEX_LOG(KEX_LOG_WARN, "DisPortScanMgrTask_PortScannerEventCallback", "unknown scan result ignored; kind=[%d]",
            kind);
  }

  task->current = TList_Next(&task->ports, task->current);
  if (task->current == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "DisPortScanMgrTask_PortScannerEventCallback", "no portscan tasks remain. done.");
    Notify(task, DIS_PORTSCAN_MGR_TASK_DONE, nullptr, task->data);
    return;
  }
  if (TDisPortScanMgrTask_DoPortScan(task) != KEX_E_OK) Notify(task, DIS_PORTSCAN_MGR_TASK_FAILED, nullptr, nullptr);
}
