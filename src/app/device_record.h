// The application's record of one detected device: what the detection page
// learned of it (MAC, IP, name and where it came from, type, product facts,
// what it announces over mDNS, WS-Discovery and DHCP) and its caution mark. The
// survey state keeps them in order of discovery; the exports write them out.
//
// Two types: `type` is the final one (the gateway's "ルーター", or the device
// server's answer at the end of detection), the one every export writes;
// `provisionalType` is only shown while `type` is still unknown (local
// evidence, or an early answer of the device server while detection runs).
#pragma once

#include <string>
#include <vector>

#include "server/device_name_order.h"

namespace vela {

inline constexpr char kDeviceUnknown[] = "Unknown";
inline constexpr char kDeviceTypeRouter[] = "ルーター";

struct DeviceRecord {
  std::string mac;                          // "AA:BB:CC:DD:EE:FF", the key; empty when unknown
  std::string ip;                           // dotted IPv4 text; empty when unknown
  std::string name = kDeviceUnknown;        // device or host name: the best source's (device_name_order.h)
  NameSource nameSource = NameSource::kNone;  // where the name came from
  std::string platform = kDeviceUnknown;    // platform named by the device server
  std::string type = kDeviceUnknown;        // icon-table key, "ルーター" or the server's type: final
  std::string provisionalType;              // shown while `type` is unknown; never exported
  std::string maker = kDeviceUnknown;
  std::string modelName = kDeviceUnknown;
  std::string modelNumber = kDeviceUnknown;
  bool caution = false;                     // matched a caution list
  std::string remarks;                      // the caution message
  std::string vendor;                       // organisation registered for the MAC; empty when none
  bool thisPc = false;                      // the PC the survey runs on
  bool lost = false;                        // found, then reported lost, and not found again

  // What the device announces, as heard (empty when nothing was).
  std::string mdnsHost;                     // mDNS host name, "Taros-iPhone.local"
  std::vector<std::string> services;        // DNS-SD service types, "_ipp._tcp", each once
  std::string wsdTypes;                     // WS-Discovery types, "wsdp:Device pub:Computer"
  std::string dhcpParams;                   // DHCP option 55 in the client's order, "1,3,6,15"
  std::string dhcpVendorClass;              // DHCP option 60, "MSFT 5.0"
};

// The most DNS-SD service types a record keeps.
inline constexpr size_t kDeviceServicesMax = 32;

using DeviceRecordList = std::vector<DeviceRecord>;

// Whether RECORD shows a provisional type: its own is unknown and it has one.
inline bool TypeIsProvisional(const DeviceRecord& record) {
  return record.type == kDeviceUnknown && !record.provisionalType.empty();
}
// The type RECORD shows: the final one, else the provisional one.
inline const std::string& ShownType(const DeviceRecord& record) {
  return TypeIsProvisional(record) ? record.provisionalType : record.type;
}

}  // namespace vela
