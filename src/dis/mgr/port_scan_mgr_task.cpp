// TDisPortScanMgrTask: a few probes of one device in flight at once, in scan
// order; an unanswered probe is tried once more, a port's state goes to the
// manager as soon as it is known, and the record is made in list order at the end.
#include "dis/mgr/port_scan_mgr_task.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/proto/syn_scanner.h"

namespace {

const char* const kModeNames[] = {"DIS_PORTSCAN_MODE_TCPSCAN", "DIS_PORTSCAN_MODE_SYNSCAN"};

// The ports most often open in households (web, remote shells, file and print
// sharing, printers, media and UPnP services), probed before the others.
const uint16_t kHouseholdFirst[] = {80,   443, 22,   23,   21,    8080, 139,  445, 515,  631,  9100,
                                    554,  1900, 5000, 8443, 49152, 53,   8000, 548, 3389, 62078};

bool IsIpAddr(const TNetAddr* ip) {
  return ip != nullptr && (ip->type == KEX_NETADDR_IPV4 || ip->type == KEX_NETADDR_IPV6);
}

// Cancels and releases every probe in flight.
void StopProbes(TDisPortScanMgrTask* task) {
  while (task->inFlight > 0) {
    TDisPortScanProbe probe = task->probes[--task->inFlight];
    if (probe.handle != nullptr) TDisPortScanner_CancelScan(task->engine, probe.handle);
    TPortScanner_Release(probe.scanner);
  }
}

void Free(TDisPortScanMgrTask* task) {
  StopProbes(task);
  if (task->data != nullptr) TDisPortScanData_Delete(task->data);
  std::free(task->slots);
  std::free(task->order);
  TString_Finalize(&task->nicId);
  std::free(task);
}

// Tells the manager; false when the task was deleted meanwhile (it is then freed).
bool Notify(TDisPortScanMgrTask* task, int32_t event, const TDisPortState* state, const TDisPortScanData* data) {
  const bool nested = task->inEvent;
  task->inEvent = true;
  if (task->completion != nullptr) task->completion(task, event, state, data, task->mgr);
  task->inEvent = nested;
  if (!task->doomed) return true;
  if (!nested) Free(task);
  return false;
}

TPortScanner* MakeScanner(TDisPortScanMgrTask* task, uint16_t port) {
  if (task->factory != nullptr) return task->factory(&task->targetAddr, port, task->factoryContext);
  if (task->mode == DIS_PORTSCAN_MODE_SYNSCAN) {
    TSynPortScanner* syn = SynPortScanner_New(task->targetMac, &task->targetAddr, port, task->localMac,
                                              &task->localAddr, task->nicId.data);
    return syn != nullptr ? &syn->base : nullptr;
  }
  TTcpPortScanner* tcp = TcpPortScanner_New(&task->targetAddr, port);
  return tcp != nullptr ? &tcp->base : nullptr;
}

// Puts one probe of `slot` on the engine: the first try or the second.
KEX_RESULT StartProbe(TDisPortScanMgrTask* task, int32_t slot) {
  TDisPortScanSlot* s = &task->slots[slot];
  TPortScanner* scanner = MakeScanner(task, s->port);
  if (scanner == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgrTask_DoPortScan", "failed to make a port scanner; port=[%d]", s->port);
    return KEX_E_GENERIC;
  }
  TPortScanner_SetTimeLimit(scanner, s->tries == 0 ? DIS_PORTSCAN_FIRST_TRY_MS : DIS_PORTSCAN_RETRY_MS);
  // Entered before the engine hears of it: its completion may come at once.
  const int32_t at = task->inFlight++;
  task->probes[at] = TDisPortScanProbe{scanner, nullptr, slot};
  ListNode* handle =
      TDisPortScanner_StartScanAs(task->engine, scanner, task->cls, DisPortScanMgrTask_PortScannerEventCallback, task);
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPortScanMgrTask_DoPortScan", "TDisPortScanner_StartScan");
    task->probes[at] = task->probes[--task->inFlight];
    TPortScanner_Release(scanner);
    return KEX_E_GENERIC;
  }
  task->probes[at].handle = handle;
  ++s->tries;
  return KEX_E_OK;
}

// Fills the free places with the next ports in scan order.
KEX_RESULT Fill(TDisPortScanMgrTask* task) {
  while (task->inFlight < task->window && task->nextOrder < task->slotCount) {
    if (StartProbe(task, task->order[task->nextOrder]) != KEX_E_OK) return KEX_E_GENERIC;
    ++task->nextOrder;
  }
  return KEX_E_OK;
}

bool BuildRecord(TDisPortScanMgrTask* task) {
  for (int32_t i = 0; i < task->slotCount; ++i) {
    const TDisPortState state{task->slots[i].port, task->slots[i].state};
    if (TDisPortScanData_AddScanState(task->data, &state) != KEX_E_OK) return false;
  }
  return true;
}

}  // namespace

const char* DisPortScanMode_Name(int32_t mode) {
  return Kex_EnumName(kModeNames, 2, mode, "DIS_PORTSCAN_MODE_<Unknown>");
}

void DisPortScan_MakeScanOrder(const uint16_t* ports, int32_t count, int32_t* order) {
  if (ports == nullptr || order == nullptr || count <= 0) return;
  bool* taken = static_cast<bool*>(std::calloc(static_cast<size_t>(count), sizeof(bool)));
  int32_t next = 0;
  if (taken != nullptr) {
    for (uint16_t first : kHouseholdFirst) {
      for (int32_t i = 0; i < count; ++i) {
        if (!taken[i] && ports[i] == first) {
          taken[i] = true;
          order[next++] = i;
        }
      }
    }
  }
  for (int32_t i = 0; i < count; ++i)
    if (taken == nullptr || !taken[i]) order[next++] = i;
  std::free(taken);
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
  if (!TString_Initialize(&task->nicId, named ? nicId->data : nullptr, named ? nicId->length : 0)) {
    std::free(task);
    return nullptr;
  }
  task->engine = engine;
  task->mode = mode;
  task->cls = DIS_PORTSCAN_CLASS_ORDINARY;
  task->inFlightCap = DIS_PORTSCAN_DEVICE_IN_FLIGHT;
  if (localMac != nullptr) std::memcpy(task->localMac, localMac, 6);
  if (IsIpAddr(localAddr)) task->localAddr = *localAddr;
  task->targetAddr = *target;
  if (targetMac != nullptr) std::memcpy(task->targetMac, targetMac, 6);
  task->completion = completion;
  task->mgr = mgr;
  const int32_t count = ports->count;
  if (count > 0) {
    task->slots = static_cast<TDisPortScanSlot*>(std::calloc(static_cast<size_t>(count), sizeof(TDisPortScanSlot)));
    task->order = static_cast<int32_t*>(std::calloc(static_cast<size_t>(count), sizeof(int32_t)));
  }
  bool ok = count == 0 || (task->slots != nullptr && task->order != nullptr);
  if (ok) {
    uint16_t* numbers = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(uint16_t)));
    for (ListNode* n = TList_First(ports); numbers != nullptr && n != nullptr && task->slotCount < count;
         n = TList_Next(ports, n)) {
      const uint16_t port = static_cast<uint16_t>(TIntList_GetValue(ports, n));
      numbers[task->slotCount] = port;
      task->slots[task->slotCount++] = TDisPortScanSlot{port, -1, 0};
    }
    ok = numbers != nullptr;
    if (ok) DisPortScan_MakeScanOrder(numbers, task->slotCount, task->order);
    std::free(numbers);
  }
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
    // probes now so nothing of the task runs on.
    task->doomed = true;
    StopProbes(task);
    return;
  }
  Free(task);
}

KEX_RESULT TDisPortScanMgrTask_Start(TDisPortScanMgrTask* task) {
  if (task == nullptr) return KEX_E_INVAL;
  if (task->slotCount == 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisPortScanMgrTask_Start", "port list is empty.");
    return KEX_E_ILLSTAT;
  }
  task->started = true;
  task->window = task->inFlightCap < DIS_PORTSCAN_FIRST_WINDOW ? task->inFlightCap : DIS_PORTSCAN_FIRST_WINDOW;
  return Fill(task) == KEX_E_OK || task->inFlight > 0 ? KEX_E_OK : KEX_E_GENERIC;
}

void TDisPortScanMgrTask_SetClass(TDisPortScanMgrTask* task, int32_t cls) {
  if (task == nullptr || cls < 0 || cls >= DIS_PORTSCAN_CLASS_COUNT || task->cls == cls) return;
  task->cls = cls;
  for (int32_t i = 0; i < task->inFlight; ++i)
    if (task->probes[i].handle != nullptr) TDisPortScanner_SetTaskClass(task->engine, task->probes[i].handle, cls);
}

void DisPortScanMgrTask_PortScannerEventCallback(int32_t kind, TPortScanner* scanner, ListNode* handle, void* data) {
  auto* task = static_cast<TDisPortScanMgrTask*>(data);
  if (task == nullptr) return;
  int32_t at = 0;
  while (at < task->inFlight && task->probes[at].handle != handle) ++at;
  if (at == task->inFlight) {  // not ours (any more): the engine has let go of it
    TPortScanner_Release(scanner);
    return;
  }
  const int32_t slot = task->probes[at].slot;
  task->probes[at] = task->probes[--task->inFlight];
  const bool unanswered = TPortScanner_WentUnanswered(scanner);
  TPortScanner_Release(scanner);
  if (task->window < task->inFlightCap) ++task->window;

  TDisPortScanSlot* s = &task->slots[slot];
  if (kind == PORT_SCAN_OPEN || (kind == PORT_SCAN_NOT_OPEN && !unanswered)) task->answering = true;
  const int32_t tries = task->answering ? DIS_PORTSCAN_TRIES_ANSWERING : DIS_PORTSCAN_TRIES;
  bool failed = false;
  if (kind == PORT_SCAN_NOT_OPEN && unanswered && s->tries < tries) {
    // A lost SYN or answer says nothing about the port: ask once more.
    if (StartProbe(task, slot) == KEX_E_OK) return;
    failed = true;
  }
  if (kind == PORT_SCAN_OPEN || kind == PORT_SCAN_NOT_OPEN || kind == PORT_SCAN_FAILURE) {
    s->state = static_cast<int8_t>(kind == PORT_SCAN_OPEN ? DIS_PORT_STATE_OPEN : DIS_PORT_STATE_CLOSED);
    ++task->known;
    const TDisPortState portState{s->port, s->state};
    if (!Notify(task, DIS_PORTSCAN_MGR_TASK_PORT_SCANNED, &portState, nullptr)) return;
  } else {
    KEX_LOG(KEX_LOG_WARN, "DisPortScanMgrTask_PortScannerEventCallback", "unknown scan result ignored; kind=[%d]",
            kind);
    s->state = DIS_PORT_STATE_CLOSED;
    ++task->known;
  }
  if (failed || Fill(task) != KEX_E_OK) {
    Notify(task, DIS_PORTSCAN_MGR_TASK_FAILED, nullptr, nullptr);
    return;
  }
  if (task->known < task->slotCount || task->inFlight > 0) return;
  KEX_LOG(KEX_LOG_INFO, "DisPortScanMgrTask_PortScannerEventCallback", "no portscan tasks remain. done.");
  if (!BuildRecord(task)) {
    KEX_LOG(KEX_LOG_ERROR, "DisPortScanMgrTask_PortScannerEventCallback", "TDisPortScanData_AddScanState");
    Notify(task, DIS_PORTSCAN_MGR_TASK_FAILED, nullptr, nullptr);
    return;
  }
  Notify(task, DIS_PORTSCAN_MGR_TASK_DONE, nullptr, task->data);
}
