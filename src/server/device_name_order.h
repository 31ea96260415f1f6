// The order in which a device's names compete: every name the survey learns
// carries its source, and the device list, the device records, the CLI, the
// wizard and the report all show the name of the best source heard so far.
// The helpers pick the human part of mDNS and WS-Discovery names.
#pragma once

#include <string>
#include <string_view>

namespace vela {

// Where a name came from, from the weakest to the best. A name replaces the
// one shown when its source ranks the same (a newer name of the same kind)
// or higher; a name of a lower rank never replaces it.
//
//   1. a DNS-SD service instance ("Taro's iPhone", "Living Room") or the name a
//      cast device shows (TXT "fn"): the name a person gave the device;
//   2. the mDNS host name without ".local" ("Taros-iPhone");
//   3. the UPnP friendlyName, and the SNMP system description a device sends
//      as Hex-STRING (a name in a non-ASCII charset);
//   4. the computer name: NetBIOS node status, SMB announcement, the computer
//      of a WS-Discovery host ("FAMILY-PC/Workgroup:WORKGROUP");
//   5. the WS-Discovery FriendlyName of the device's metadata;
//   6. the DHCP host name (option 12);
//   then the device server's name, which only fills a name still unknown.
enum class NameSource : int {
  kNone = 0,          // no name yet ("Unknown"), or the device server's
  kDhcp = 1,          // DHCP host name
  kWsdFriendly = 2,   // WS-Discovery FriendlyName
  kComputer = 3,      // NetBIOS, SMB, WS-Discovery computer name
  kUpnp = 4,          // UPnP friendlyName, SNMP Hex-STRING system description
  kMdnsHost = 5,      // mDNS host name
  kMdnsInstance = 6,  // DNS-SD instance name, cast TXT "fn"
};

// True when a name from INCOMING replaces one from CURRENT.
inline bool NameReplaces(NameSource incoming, NameSource current) {
  return static_cast<int>(incoming) >= static_cast<int>(current);
}

// A short label of the source for exported data: "mdns", "mdns-host", "upnp",
// "computer", "wsd", "dhcp"; "" for kNone.
const char* NameSourceLabel(NameSource source);

// True for a name that identifies a device to machines, not to people: a run
// of at least 16 hexadecimal digits (dashes aside) as the whole name or as its
// last dash-separated part ("4f1d2a9c-7b3e-...", "Chromecast-4f1d2a9c7b3e8f60").
bool IsMachineName(std::string_view name);

// The human name of a DNS-SD instance: AirPlay's "MAC@name" gives "name"; a
// machine name gives "". Trimmed.
std::string HumanInstanceName(std::string_view instance);

// The mDNS host name without its ".local" (and a final dot); "" for a machine name.
std::string MdnsHostLabel(std::string_view host);

// The computer name of a WS-Discovery host's "Computer" text
// ("FAMILY-PC/Workgroup:WORKGROUP" gives "FAMILY-PC").
std::string WsdComputerName(std::string_view computer);

}  // namespace vela
