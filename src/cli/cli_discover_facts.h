// What a Discovery data record says about a device, as (key, value) facts that
// vela-discover prints, tabulates and writes as JSON. Device texts are made safe
// for a terminal: control bytes and invalid UTF-8 never reach the output as such.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dis/mgr/dis_data.h"

using DiscoverFact = std::pair<std::string, std::string>;

// The facts of one record, in the record's order; keys look like "dhcp.hostname",
// "upnp.friendlyName", "snmp..1.3.6.1.2.1.1.5.0", "ports.open".
std::vector<DiscoverFact> DiscoverFacts(const TDisData* data);

// The text with every byte below 0x20, DEL and invalid UTF-8 sequence replaced
// by "\xNN" (bounded to `limit` bytes of input; "..." marks a cut).
std::string SafeDeviceText(const char* bytes, size_t length, size_t limit = 512);
