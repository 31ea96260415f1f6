// The core library's reactions to the events of its managers, the arping and the
// sweep (each callback's context is the TDisCoreLib).
#pragma once

#include <cstdint>

#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data_all.h"

void DisCoreLib_ArpMgrEventCallback(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context);
void DisCoreLib_SchedArpingEventCallback(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context);
void DisCoreLib_DhcpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisDhcpData* data, void* context);
void DisCoreLib_SmbMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisSmbData* data, void* context);
void DisCoreLib_HttpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisHttpData* data, void* context);
void DisCoreLib_NbnsMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisNbnsData* data, void* context);
void DisCoreLib_FtpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisFtpData* data, void* context);
void DisCoreLib_TelnetMgrEventCallback(int32_t event, const TNetAddr* ip, uint16_t port, const TDisData* data,
                                       void* context);
void DisCoreLib_SnmpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisSnmpData* data, void* context);
void DisCoreLib_MdnsMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisMdnsData* data, void* context);
void DisCoreLib_WsdMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisWsdData* data, void* context);
// IPv6 neighbours (core_lib_ipv6.cpp): their addresses become facts of the
// MAC's IPv4 device, or a device of their own once the MAC stays without one.
void DisCoreLib_NeighborMgrEventCallback(int32_t event, const uint8_t* mac, const TDisIpv6Data* data,
                                         uint32_t knownMs, void* context);
void DisCoreLib_UpnpMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisUpnpData* data, void* context);
void DisCoreLib_PortScanMgrEventCallback(int32_t event, const TNetAddr* ip, const TDisPortState* state,
                                         const TDisPortScanData* data, void* context);
void DisCoreLib_ArpingCallback(int32_t result, const TNetAddr* target, const uint8_t* mac, ListNode* handle,
                               void* context);
