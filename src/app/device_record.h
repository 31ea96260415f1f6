// The application's record of one detected device: what the detection page
// learned of it (MAC, IP, name, type, product facts) and its caution mark. The
// survey state keeps them in order of discovery; the exports write them out.
#pragma once

#include <string>
#include <vector>

namespace vela {

inline constexpr char kDeviceUnknown[] = "Unknown";
inline constexpr char kDeviceTypeRouter[] = "ルーター";

struct DeviceRecord {
  std::string mac;                          // "AA:BB:CC:DD:EE:FF", the key; empty when unknown
  std::string ip;                           // dotted IPv4 text; empty when unknown
  std::string name = kDeviceUnknown;        // device or host name
  std::string platform = kDeviceUnknown;    // platform named by the device server
  std::string type = kDeviceUnknown;        // icon-table key, "ルーター" or the server's type
  std::string maker = kDeviceUnknown;
  std::string modelName = kDeviceUnknown;
  std::string modelNumber = kDeviceUnknown;
  bool caution = false;                     // matched a caution list
  std::string remarks;                      // the caution message
  std::string vendor;                       // organisation registered for the MAC; empty when none
  bool thisPc = false;                      // the PC the survey runs on
  bool lost = false;                        // found, then reported lost, and not found again
};

using DeviceRecordList = std::vector<DeviceRecord>;

}  // namespace vela
