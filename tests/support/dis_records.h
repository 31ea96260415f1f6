// Discovery records as the managers build them, for tests that feed them to
// the device data list or the app's device list: through the records' own
// constructors and setters, so a test sees what a real run stores.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dis/mgr/dis_data_all.h"

namespace vela_test {

using TextPairs = std::vector<std::pair<std::string, std::string>>;

// An mDNS record: host name, service types, instances (name, type), TXT pairs.
inline TDisMdnsData* NewMdnsRecord(const TNetAddr& ip, const std::string& host, const std::vector<std::string>& types,
                                   const TextPairs& instances, const TextPairs& txt) {
  TDisMdnsData* d = DisMdnsData_New(&ip);
  if (!host.empty()) TDisMdnsData_SetHostName(d, host.data(), static_cast<int32_t>(host.size()));
  for (const std::string& t : types) TDisMdnsData_AddServiceType(d, t.data(), static_cast<int32_t>(t.size()));
  for (const auto& [name, type] : instances) {
    TDisMdnsData_AddInstance(d, name.data(), static_cast<int32_t>(name.size()), type.data(),
                             static_cast<int32_t>(type.size()));
  }
  for (const auto& [key, value] : txt) {
    TDisMdnsData_AddTxt(d, key.data(), static_cast<int32_t>(key.size()), value.data(),
                        static_cast<int32_t>(value.size()));
  }
  return d;
}

// A WS-Discovery record: its endpoint, types and metadata fields.
inline TDisWsdData* NewWsdRecord(const TNetAddr& ip, const char* endpoint, const char* types,
                                 const TextPairs& fields) {
  TDisWsdData* d = DisWsdData_New(&ip);
  TDisWsdData_SetEndpoint(d, endpoint, types, nullptr);
  for (const auto& [name, value] : fields) TDisWsdData_AddField(d, name.c_str(), value.c_str());
  return d;
}

}  // namespace vela_test
