// The core library's reactions to its components' events: entry creation and
// deletion from ARP and the sweep, notification of every manager's results,
// the port follow-ups (SSH, Telnet, web page) and the search-done events.
#include "dis/core/core_lib_events.h"

#include "dis/base/kex_log.h"
#include "dis/core/core_lib.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/dhcp_mgr.h"
#include "dis/mgr/ftp_mgr.h"
#include "dis/mgr/http_mgr.h"
#include "dis/mgr/mdns_mgr.h"
#include "dis/mgr/nbns_mgr.h"
#include "dis/mgr/port_scan_mgr.h"
#include "dis/mgr/sched_arping.h"
#include "dis/mgr/smb_mgr.h"
#include "dis/mgr/snmp_mgr.h"
#include "dis/mgr/telnet_mgr.h"
#include "dis/mgr/upnp_mgr.h"
#include "dis/mgr/wsd_mgr.h"

namespace {

TDisCoreLib* Core(void* context) { return static_cast<TDisCoreLib*>(context); }

// A result of a manager whose events are CREATED (0), UPDATED (1) and anything else a failure.
void NotifyResult(void* context, int32_t event, const TNetAddr* ip, const TDisData* data, int32_t kind) {
  const bool success = event == 0 || event == 1;
  TDisCoreLib_NotifyData(Core(context), ip, success ? data : nullptr, success, kind, nullptr);
}

// Starts the follow-up of an open port 22, 23 or 80; a closed one ends that kind as failed.
void PortFollowUp(TDisCoreLib* self, const TNetAddr* ip, const TDisPortState* state) {
  int32_t kind;
  switch (state->port) {
    case 22: kind = DIS_DATA_TYPE_SSH; break;
    case 23: kind = DIS_DATA_TYPE_TELNET; break;
    case 80: kind = DIS_DATA_TYPE_HTTP; break;
    default: return;
  }
  if (!self->probing) return;
  if (state->state != DIS_PORT_STATE_OPEN) {
    TDisCoreLib_SendCollectStatus(self, DIS_COLLECT_STATUS_EVENT_FAILED, nullptr, ip, kind, nullptr);
    return;
  }
  const KEX_RESULT result = kind == DIS_DATA_TYPE_HTTP
                                ? TDisHttpMgr_StartRequest(self->httpMgr, ip, 80)
                                : TDisTelnetMgr_StartRequest(self->telnetMgr, ip, static_cast<uint16_t>(state->port));
  if (result != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisCoreLib_PortScanMgrEventCallback",
            kind == DIS_DATA_TYPE_HTTP ? "TDisHttpMgr_StartRequest" : "TDisTelnetMgr_StartRequest");
  }
}

}  // namespace

void DisCoreLib_ArpMgrEventCallback(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context) {
  if (event == DIS_ARP_MGR_EVENT_CREATED) TDisCoreLib_DoCreateEntry(Core(context), ip, mac);
  else if (event == DIS_ARP_MGR_EVENT_DELETED) TDisCoreLib_DoDeleteEntry(Core(context), ip, mac);
}

void DisCoreLib_SchedArpingEventCallback(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context) {
  switch (event) {
    case DIS_SCHED_ARPING_EVENT_FOUND: TDisCoreLib_DoCreateEntryFrom(Core(context), ip, mac, true); break;
    case DIS_SCHED_ARPING_EVENT_DONE:
    case DIS_SCHED_ARPING_EVENT_FAILED:
      TDisCoreLib_RaiseEvent(Core(context), DIS_CORELIB_EVENT_DEVICE_SEARCH_DONE, nullptr, nullptr, nullptr);
      break;
    default: break;
  }
}

void DisCoreLib_DhcpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisDhcpData* data, void* context) {
  if (event == DIS_DHCP_MGR_EVENT_CREATED) TDisCoreLib_NotifyData(Core(context), ip, data, true, DIS_DATA_TYPE_DHCP, nullptr);
}

void DisCoreLib_SmbMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisSmbData* data, void* context) {
  if (event != DIS_SMB_MGR_EVENT_CREATED && event != DIS_SMB_MGR_EVENT_UPDATED) return;
  if (data != nullptr) TDisCoreLib_DoCreateEntryFrom(Core(context), ip, data->mac, true);
  TDisCoreLib_NotifyData(Core(context), ip, data, true, DIS_DATA_TYPE_SMB, nullptr);
}

void DisCoreLib_HttpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisHttpData* data, void* context) {
  NotifyResult(context, event, ip, data, DIS_DATA_TYPE_HTTP);
}

void DisCoreLib_NbnsMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisNbnsData* data, void* context) {
  NotifyResult(context, event, ip, data, DIS_DATA_TYPE_NBNS);
}

void DisCoreLib_FtpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisFtpData* data, void* context) {
  NotifyResult(context, event, ip, data, DIS_DATA_TYPE_FTP);
}

void DisCoreLib_TelnetMgrEventCallback(int32_t event, const TNetAddr* ip, uint16_t port, const TDisData* data,
                                       void* context) {
  if (port == 22) NotifyResult(context, event, ip, data, DIS_DATA_TYPE_SSH);
  else if (port == 23) NotifyResult(context, event, ip, data, DIS_DATA_TYPE_TELNET);
}

void DisCoreLib_MdnsMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisMdnsData* data, void* context) {
  if (event == DIS_MDNS_MGR_EVENT_CREATED || event == DIS_MDNS_MGR_EVENT_UPDATED) {
    if (TDisCoreLib_MoveIpv6Facts(Core(context), ip, data)) return;
    TDisCoreLib_NotifyData(Core(context), ip, data, true, DIS_DATA_TYPE_MDNS, nullptr);
  }
}

void DisCoreLib_WsdMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisWsdData* data, void* context) {
  if (event == DIS_WSD_MGR_EVENT_CREATED || event == DIS_WSD_MGR_EVENT_UPDATED) {
    if (TDisCoreLib_MoveIpv6Facts(Core(context), ip, data)) return;
    TDisCoreLib_NotifyData(Core(context), ip, data, true, DIS_DATA_TYPE_WSD, nullptr);
  }
}

void DisCoreLib_SnmpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisSnmpData* data, void* context) {
  switch (event) {
    case DIS_SNMP_MGR_EVENT_ENTRY_CREATED:
    case DIS_SNMP_MGR_EVENT_ENTRY_UPDATED:
      TDisCoreLib_NotifyData(Core(context), ip, data, true, DIS_DATA_TYPE_SNMP, nullptr);
      break;
    case DIS_SNMP_MGR_EVENT_SEARCH_DONE:
      TDisCoreLib_RaiseEvent(Core(context), DIS_CORELIB_EVENT_SNMP_SEARCH_DONE, nullptr, nullptr, nullptr);
      break;
    default: break;
  }
}

void DisCoreLib_UpnpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisUpnpData* data, void* context) {
  switch (event) {
    case DIS_UPNP_MGR_EVENT_ENTRY_CREATED:
    case DIS_UPNP_MGR_EVENT_ENTRY_UPDATED:
      TDisCoreLib_NotifyData(Core(context), ip, data, true, DIS_DATA_TYPE_UPNP, nullptr);
      break;
    case DIS_UPNP_MGR_EVENT_SEARCH_DONE:
      TDisCoreLib_RaiseEvent(Core(context), DIS_CORELIB_EVENT_UPNP_SEARCH_DONE, nullptr, nullptr, nullptr);
      break;
    default: break;
  }
}

void DisCoreLib_PortScanMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisPortState* state,
                                         const TDisPortScanData* data, void* context) {
  TDisCoreLib* self = Core(context);
  switch (event) {
    case DIS_PORTSCAN_MGR_EVENT_PORT_SCANNED: {
      if (state == nullptr) return;
      PortFollowUp(self, ip, state);
      const DisPortScanCollectStatus extra{1, static_cast<uint16_t>(state->port)};
      TDisCoreLib_NotifyData(self, ip, nullptr, state->state == DIS_PORT_STATE_OPEN, DIS_DATA_TYPE_PORTSCAN, &extra);
      break;
    }
    case DIS_PORTSCAN_MGR_EVENT_DONE:
    case DIS_PORTSCAN_MGR_EVENT_FAILED: {
      const DisPortScanCollectStatus extra{0, 0};
      const bool success = event == DIS_PORTSCAN_MGR_EVENT_DONE;
      TDisCoreLib_NotifyData(self, ip, success ? data : nullptr, success, DIS_DATA_TYPE_PORTSCAN, &extra);
      break;
    }
    default: break;
  }
}
