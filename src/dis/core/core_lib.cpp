// TDisCoreLib: creation and deletion of the components, start and stop (through
// the step table of core_lib_steps.cpp), the search and audit operations, and
// preference changes.
#include "dis/core/core_lib.h"

#include <cstdlib>

#include "dis/base/kex_log.h"
#include "dis/core/core_lib_steps.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/arping.h"
#include "dis/mgr/dhcp_mgr.h"
#include "dis/mgr/ftp_mgr.h"
#include "dis/mgr/http_mgr.h"
#include "dis/mgr/mdns_mgr.h"
#include "dis/mgr/nbns_mgr.h"
#include "dis/mgr/neighbor_mgr.h"
#include "dis/mgr/port_scan_mgr.h"
#include "dis/mgr/sched_arping.h"
#include "dis/mgr/smb_mgr.h"
#include "dis/mgr/snmp_mgr.h"
#include "dis/mgr/telnet_mgr.h"
#include "dis/mgr/upnp_mgr.h"
#include "dis/mgr/wsd_mgr.h"

namespace {

void SetState(TDisCoreLib* self, int32_t state) {
  if (self->state == state) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_SetState", "core lib stat not chagned; [%s]", DisCoreLibStat_Name(state));
    return;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_SetState", "core lib stat changed; [%s]->[%s]", DisCoreLibStat_Name(self->state),
          DisCoreLibStat_Name(state));
  self->state = state;
}

bool CheckRun(const TDisCoreLib* self, const char* function) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "invalid argument");
    return false;
  }
  if (self->state != DIS_CORELIB_STAT_RUN) {
    KEX_LOG(KEX_LOG_WARN, function, "invalid state.");
    return false;
  }
  return true;
}

// Deletes every component in the reverse order of creation (absent ones skipped).
void DeleteComponents(TDisCoreLib* self) {
  if (self->standingReady) TDisDeviceStanding_Finalize(&self->standing);
  if (self->pendTasksReady) TGenericList_Finalize(&self->pendTasks);
  if (self->sweep != nullptr) TDisSchedArping_Delete(self->sweep);
  if (self->arping != nullptr) TDisArping_Delete(self->arping);
  if (self->deviceTableReady) TDisDeviceTable_Finalize(&self->deviceTable);
  if (self->neighborMgr != nullptr) TDisNeighborMgr_Delete(self->neighborMgr);
  if (self->wsdMgr != nullptr) TDisWsdMgr_Delete(self->wsdMgr);
  if (self->mdnsMgr != nullptr) TDisMdnsMgr_Delete(self->mdnsMgr);
  if (self->telnetMgr != nullptr) TDisTelnetMgr_Delete(self->telnetMgr);
  if (self->ftpMgr != nullptr) TDisFtpMgr_Delete(self->ftpMgr);
  if (self->portScanMgr != nullptr) TDisPortScanMgr_Delete(self->portScanMgr);
  if (self->upnpMgr != nullptr) TDisUpnpMgr_Delete(self->upnpMgr);
  if (self->snmpMgr != nullptr) TDisSnmpMgr_Delete(self->snmpMgr);
  if (self->smbMgr != nullptr) TDisSmbMgr_Delete(self->smbMgr);
  if (self->nbnsMgr != nullptr) TDisNbnsMgr_Delete(self->nbnsMgr);
  if (self->httpMgr != nullptr) TDisHttpMgr_Delete(self->httpMgr);
  if (self->dhcpMgr != nullptr) TDisDhcpMgr_Delete(self->dhcpMgr);
  if (self->arpMgr != nullptr) TDisArpMgr_Delete(self->arpMgr);
}

// Start step 1, and the reaction to a change of either list.
KEX_RESULT UpdatePortList(TDisCoreLib* self) {
  auto* ports = static_cast<const TIntList*>(TDisPref_GetOpaque(self->pref, DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG));
  if (ports == nullptr || TDisPortScanMgr_SetPortList(self->portScanMgr, ports) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_UpdatePrefs", "TDisPortScanMgr_SetPortList");
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_UpdatePrefs", "portscan conf updated.");
  return KEX_E_OK;
}

KEX_RESULT UpdateSnmpConf(TDisCoreLib* self) {
  auto* items =
      static_cast<const TDisSnmpConfItemList*>(TDisPref_GetOpaque(self->pref, DIS_PREF_KEY_O_SNMP_OID_CONFIG));
  if (items == nullptr || TDisSnmpMgr_SetConfItems(self->snmpMgr, items) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_UpdatePrefs", "TDisSnmpMgr_SetConfItems");
    return KEX_E_GENERIC;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_UpdatePrefs", "SNMP conf items updated.");
  return KEX_E_OK;
}

// The shared probe budget's rate.
void UpdateProbeRate(TDisCoreLib* self) {
  const int32_t rate = TDisPref_GetInt(self->pref, DIS_PREF_KEY_I_PROBE_RATE, DIS_PREF_DEFAULT_PROBE_RATE);
  TDisProbeBudget_SetRate(&self->base->probeBudget, rate, DIS_PROBE_BUDGET_DEFAULT_BURST);
}

KEX_RESULT UpdatePrefs(TDisCoreLib* self) {
  UpdateProbeRate(self);
  if (UpdatePortList(self) != KEX_E_OK) return KEX_E_GENERIC;
  return UpdateSnmpConf(self);
}

int32_t Int(TDisCoreLib* self, int32_t key, int32_t fallback) { return TDisPref_GetInt(self->pref, key, fallback); }

void OnPrefChanged(int32_t event, int32_t key, int32_t, const void*, void* context) {
  auto* self = static_cast<TDisCoreLib*>(context);
  if (event != DIS_PREF_EVENT_CHANGED) {
    KEX_LOG(KEX_LOG_INFO, "DisCoreLib_PrefEventCallback", "in_event=[%s]", DisPrefEvent_Name(event));
    return;
  }
  KEX_RESULT result = KEX_E_OK;
  switch (key) {
    case DIS_PREF_KEY_I_DEVICE_AUDIT_TIMER_PERIOD:
      result = TDisArpMgr_SetAuditPeriod(self->arpMgr, Int(self, key, DIS_PREF_DEFAULT_DEVICE_AUDIT_TIMER_PERIOD));
      break;
    case DIS_PREF_KEY_I_DEVICE_AUDIT_TTL:
      result = TDisArpMgr_SetAuditTTL(self->arpMgr, Int(self, key, DIS_PREF_DEFAULT_DEVICE_AUDIT_TTL));
      // The silence before a device with IPv6 alone is re-checked is the same.
      TDisNeighborMgr_SetAuditTTL(self->neighborMgr, Int(self, key, DIS_PREF_DEFAULT_DEVICE_AUDIT_TTL));
      break;
    case DIS_PREF_KEY_I_DHCP_QUERY_TIMER_PERIOD:
      result = TDisDhcpMgr_SetQueryPeriod(self->dhcpMgr, Int(self, key, DIS_PREF_DEFAULT_DHCP_QUERY_TIMER_PERIOD));
      break;
    case DIS_PREF_KEY_I_DHCP_QUERY_MAX_RETRY:
      result = TDisDhcpMgr_SetQueryMaxRetry(self->dhcpMgr, Int(self, key, DIS_PREF_DEFAULT_DHCP_QUERY_MAX_RETRY));
      break;
    case DIS_PREF_KEY_O_SNMP_OID_CONFIG: result = UpdateSnmpConf(self); break;
    case DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG: result = UpdatePortList(self); break;
    case DIS_PREF_KEY_I_PROBE_RATE: UpdateProbeRate(self); break;
    default: return;  // NIC ID, addresses, scan mode and search periods are not applied here
  }
  KEX_LOG(KEX_LOG_INFO, "DisCoreLib_PrefEventCallback", "ecode=[%s]", Kex_ErrorCodeName(result));
}

}  // namespace

const char* DisCoreLibStat_Name(int32_t stat) {
  static const char* const kNames[] = {"DIS_CORELIB_STAT_STOP", "DIS_CORELIB_STAT_RUN"};
  return Kex_EnumName(kNames, 2, stat, "DIS_CORELIB_STAT_<Unknown>");
}

const char* DisCoreLibEvent_Name(int32_t event) {
  static const char* const kNames[] = {
      "DIS_CORELIB_EVENT_DEVICE_FOUND",          "DIS_CORELIB_EVENT_DEVICE_LOST",
      "DIS_CORELIB_EVENT_SNMP_SEARCH_DONE",      "DIS_CORELIB_EVENT_SNMP_SEARCH_CANCELED",
      "DIS_CORELIB_EVENT_UPNP_SEARCH_DONE",      "DIS_CORELIB_EVENT_UPNP_SEARCH_CANCELED",
      "DIS_CORELIB_EVENT_DEVICE_AUDIT_CANCELED", "DIS_CORELIB_EVENT_DEVICE_SEARCH_DONE",
      "DIS_CORELIB_EVENT_DEVICE_SEARCH_CANCELED", "DIS_CORELIB_EVENT_DEVICE_DATA_NOTIFIED"};
  return Kex_EnumName(kNames, 10, event, "DIS_CORELIB_EVENT_<Unknown>");
}

const char* DisCollectStatusEvent_Name(int32_t status) {
  static const char* const kNames[] = {"DIS_COLLECT_STATUS_EVENT_DONE", "DIS_COLLECT_STATUS_EVENT_FAILED"};
  return Kex_EnumName(kNames, 2, status, "DIS_COLLECT_STATUS_EVENT_<Unknown>");
}

TDisCoreLib* DisCoreLib_New(TDisBase* base, TDisPref* pref, TDisPacketListener* listener) {
  if (base == nullptr || pref == nullptr || listener == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisCoreLib_New", "invalid argument");
    return nullptr;
  }
  auto* self = static_cast<TDisCoreLib*>(std::calloc(1, sizeof(TDisCoreLib)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisCoreLib_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->pref = pref;
  self->listener = listener;
  self->state = DIS_CORELIB_STAT_STOP;
  self->probing = true;
  const char* failed = nullptr;
  if ((self->arpMgr = DisArpMgr_New(base, listener)) == nullptr) failed = "DisArpMgr_New";
  else if ((self->dhcpMgr = DisDhcpMgr_New(base, listener, self->arpMgr)) == nullptr) failed = "DisDhcpMgr_New";
  else if ((self->httpMgr = DisHttpMgr_New(base)) == nullptr) failed = "DisHttpMgr_New";
  else if ((self->nbnsMgr = DisNbnsMgr_New(base)) == nullptr) failed = "DisNbnsMgr_New";
  else if ((self->smbMgr = DisSmbMgr_New(base, listener)) == nullptr) failed = "DisSmbMgr_New";
  else if ((self->snmpMgr = DisSnmpMgr_New(base)) == nullptr) failed = "DisSnmpMgr_New";
  else if ((self->upnpMgr = DisUpnpMgr_New(base, listener)) == nullptr) failed = "DisUpnpMgr_New";
  else if ((self->portScanMgr = DisPortScanMgr_New(base)) == nullptr) failed = "DisPortScanMgr_New";
  else if ((self->ftpMgr = DisFtpMgr_New(base)) == nullptr) failed = "DisFtpMgr_New";
  else if ((self->telnetMgr = DisTelnetMgr_New(base)) == nullptr) failed = "DisTelnetMgr_New";
  else if ((self->mdnsMgr = DisMdnsMgr_New(base, listener, self->arpMgr)) == nullptr) failed = "DisMdnsMgr_New";
  else if ((self->wsdMgr = DisWsdMgr_New(base, listener)) == nullptr) failed = "DisWsdMgr_New";
  else if ((self->neighborMgr = DisNeighborMgr_New(base, listener)) == nullptr) failed = "DisNeighborMgr_New";
  else if (!(self->deviceTableReady = TDisDeviceTable_Initialize(&self->deviceTable))) failed = "TDisDeviceTable_Initialize";
  else if ((self->arping = DisArping_New(base)) == nullptr) failed = "DisArping_New";
  else if ((self->sweep = DisSchedArping_New(self->arping, base)) == nullptr) failed = "DisSchedArping_New";
  else if (!(self->pendTasksReady = TGenericList_Initialize(&self->pendTasks, sizeof(TDisCoreLibPendTask)))) failed = "TGenericList_Initialize";
  else if (!(self->standingReady = TDisDeviceStanding_Initialize(&self->standing))) failed = "TDisDeviceStanding_Initialize";
  if (failed != nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisCoreLib_New", "%s", failed);
    DeleteComponents(self);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisCoreLib_Delete(TDisCoreLib* self) {
  if (self == nullptr) return;
  if (self->state == DIS_CORELIB_STAT_RUN) TDisCoreLib_Stop(self);
  TDisCoreLib_CancelPendTasks(self);
  DeleteComponents(self);
  std::free(self);
}

KEX_RESULT TDisCoreLib_SetLibEventCallback(TDisCoreLib* self, TDisCoreLibEventCallback callback, void* context) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisCoreLib_SetLibEventCallback", "invalid argument");
    return KEX_E_INVAL;
  }
  self->eventCallback = callback;
  self->eventContext = callback != nullptr ? context : nullptr;
  return KEX_E_OK;
}

KEX_RESULT TDisCoreLib_SetCollectStatusEventCallback(TDisCoreLib* self, TDisCoreLibCollectStatusCallback callback,
                                                     void* context) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisCoreLib_SetCollectStatusEventCallback", "invalid argument");
    return KEX_E_INVAL;
  }
  self->statusCallback = callback;
  self->statusContext = callback != nullptr ? context : nullptr;
  return KEX_E_OK;
}

KEX_RESULT TDisCoreLib_SetProbing(TDisCoreLib* self, bool probing) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisCoreLib_SetProbing", "invalid argument");
    return KEX_E_INVAL;
  }
  self->probing = probing;
  return KEX_E_OK;
}

KEX_RESULT TDisCoreLib_Start(TDisCoreLib* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisCoreLib_Start", "invalid argument");
    return KEX_E_INVAL;
  }
  if (self->state != DIS_CORELIB_STAT_STOP) {
    KEX_LOG(KEX_LOG_WARN, "TDisCoreLib_Start", "invalid state.");
    return KEX_E_ILLSTAT;
  }
  if (UpdatePrefs(self) != KEX_E_OK) return KEX_E_GENERIC;
  if (DisCoreLib_StartSteps(self) != KEX_E_OK) return KEX_E_GENERIC;
  self->prefListener = TDisPref_AddListener(self->pref, OnPrefChanged, self);
  if (self->prefListener == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisCoreLib_Start", "TDisPref_AddListener");
    DisCoreLib_StopSteps(self, kDisCoreLibStepCount);
    return KEX_E_GENERIC;
  }
  SetState(self, DIS_CORELIB_STAT_RUN);
  return KEX_E_OK;
}

KEX_RESULT TDisCoreLib_Stop(TDisCoreLib* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisCoreLib_Stop", "invalid argument");
    return KEX_E_INVAL;
  }
  if (self->state != DIS_CORELIB_STAT_RUN) {
    KEX_LOG(KEX_LOG_WARN, "TDisCoreLib_Stop", "invalid state.");
    return KEX_E_ILLSTAT;
  }
  if (self->prefListener != nullptr) TDisPref_DeleteListener(self->pref, self->prefListener);
  self->prefListener = nullptr;
  TDisCoreLib_CancelPendTasks(self);
  DisCoreLib_StopSteps(self, kDisCoreLibStepCount);
  DisCoreLib_ClearSteps(self);
  TDisDeviceTable_Clear(&self->deviceTable);
  TDisDeviceStanding_Clear(&self->standing);
  SetState(self, DIS_CORELIB_STAT_STOP);
  return KEX_E_OK;
}

int32_t TDisCoreLib_GetState(const TDisCoreLib* self) {
  return self != nullptr ? self->state : DIS_CORELIB_STAT_STOP;
}

KEX_RESULT TDisCoreLib_StartSearchDevice(TDisCoreLib* self) {
  if (!CheckRun(self, "TDisCoreLib_StartSearchDevice")) return self == nullptr ? KEX_E_INVAL : KEX_E_ILLSTAT;
  if (TDisSchedArping_GetState(self->sweep) == DIS_SCHED_ARPING_STAT_ACTIVE) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_StartSearchDevice", "searching devices.");
    return KEX_E_ILLSTAT;
  }
  return TDisSchedArping_Start(self->sweep);
}

KEX_RESULT TDisCoreLib_CancelSearchDevice(TDisCoreLib* self) {
  if (self == nullptr) return KEX_E_INVAL;
  TDisSchedArping_Stop(self->sweep);
  return KEX_E_OK;
}

KEX_RESULT TDisCoreLib_StartSearchSnmpDevice(TDisCoreLib* self) {
  if (!CheckRun(self, "TDisCoreLib_StartSearchSnmpDevice")) return self == nullptr ? KEX_E_INVAL : KEX_E_ILLSTAT;
  const KEX_RESULT result = TDisSnmpMgr_StartSearch(self->snmpMgr);
  if (result == KEX_E_ILLSTAT) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_StartSearchSnmpDevice", "now collecting. ignored.");
  } else if (result == KEX_E_OK) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_StartSearchSnmpDevice", "start updating SNMP devce data.");
  }
  return result;
}

KEX_RESULT TDisCoreLib_CancelSearchSnmpDevice(TDisCoreLib* self) {
  if (!CheckRun(self, "TDisCoreLib_CancelSearchSnmpDevice")) return self == nullptr ? KEX_E_INVAL : KEX_E_ILLSTAT;
  return TDisSnmpMgr_CancelSearch(self->snmpMgr) == KEX_E_OK ? KEX_E_OK : KEX_E_GENERIC;
}

KEX_RESULT TDisCoreLib_StartSearchUpnpDevice(TDisCoreLib* self) {
  if (!CheckRun(self, "TDisCoreLib_StartSearchUpnpDevice")) return self == nullptr ? KEX_E_INVAL : KEX_E_ILLSTAT;
  const KEX_RESULT result = TDisUpnpMgr_StartSearch(self->upnpMgr);
  if (result == KEX_E_ILLSTAT) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_StartSearchUpnpDevice", "now collecting. ignored.");
  } else if (result == KEX_E_OK) {
    KEX_LOG(KEX_LOG_INFO, "TDisCoreLib_StartSearchUpnpDevice", "start updating UPnP device data.");
  }
  return result;
}

KEX_RESULT TDisCoreLib_CancelSearchUpnpDevice(TDisCoreLib* self) {
  if (!CheckRun(self, "TDisCoreLib_CancelSearchUpnpDevice")) return self == nullptr ? KEX_E_INVAL : KEX_E_ILLSTAT;
  return TDisUpnpMgr_CancelSearch(self->upnpMgr) == KEX_E_OK ? KEX_E_OK : KEX_E_GENERIC;
}

KEX_RESULT TDisCoreLib_StartAuditDevice(TDisCoreLib* self) {
  if (!CheckRun(self, "TDisCoreLib_StartAuditDevice")) return self == nullptr ? KEX_E_INVAL : KEX_E_ILLSTAT;
  return TDisArpMgr_EnableAudit(self->arpMgr);
}

KEX_RESULT TDisCoreLib_StopAuditDevice(TDisCoreLib* self) {
  if (!CheckRun(self, "TDisCoreLib_StopAuditDevice")) return self == nullptr ? KEX_E_INVAL : KEX_E_ILLSTAT;
  return TDisArpMgr_DisableAudit(self->arpMgr);
}
