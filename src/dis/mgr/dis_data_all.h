// Every Discovery data record kind in one include.
#pragma once

#include "dis/mgr/dis_data.h"
#include "dis/mgr/dis_data_arp.h"
#include "dis/mgr/dis_data_banner.h"
#include "dis/mgr/dis_data_dhcp.h"
#include "dis/mgr/dis_data_http.h"
#include "dis/mgr/dis_data_ipv6.h"
#include "dis/mgr/dis_data_mdns.h"
#include "dis/mgr/dis_data_nbns.h"
#include "dis/mgr/dis_data_portscan.h"
#include "dis/mgr/dis_data_smb.h"
#include "dis/mgr/dis_data_snmp.h"
#include "dis/mgr/dis_data_ssdp.h"
#include "dis/mgr/dis_data_upnp.h"
#include "dis/mgr/dis_data_wsd.h"
