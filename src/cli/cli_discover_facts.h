// What a Discovery data record says about a device, as (key, value) facts that
// vela-discover prints, tabulates and writes as JSON. Device texts are made safe
// for a terminal: control bytes and invalid UTF-8 never reach the output as such.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/device_text.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data.h"

namespace vela {

using DiscoverFact = std::pair<std::string, std::string>;

// The facts of one record, in the record's order; keys look like "dhcp.hostname",
// "dhcp.prl", "upnp.friendlyName", "snmp.sysName", "snmp.ifDescr.2",
// "snmp.1.3.6.1.4.1.2435.2.3.9.1.1.7.0" (an object without a name), "ports.open",
// "mdns.instance", "mdns.txt.ty", "wsd.types", "wsd.FriendlyName", "ipv6.address".
std::vector<DiscoverFact> DiscoverFacts(const TDisData* data);

// An address as people write it: "192.168.1.10", "2001:db8::1f" (empty for none).
std::string DiscoverIpText(const TNetAddr* ip);

// Device texts are printed through the application's terminal-safe form.
using vela::SafeDeviceText;

}  // namespace vela
