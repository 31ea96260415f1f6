// What vela-discover learned in one run: the devices in order of discovery with
// their MAC, state and facts per record kind; the event lines as they happen;
// the final table and JSON document.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_discover_facts.h"
#include "dis/base/net_addr.h"
#include "dis/core/device_data_list.h"
#include "dis/mgr/dis_data.h"

namespace vela {

struct DiscoveredDevice {
  std::string ip;
  std::string mac;
  double foundAt = 0;  // seconds since the start
  bool lost = false;
  std::map<int32_t, std::vector<DiscoverFact>> facts;  // latest facts per record kind
  std::map<int32_t, double> factsAt;                  // when each kind's facts arrived
};

class DiscoverSession {
 public:
  // Event lines go to `events` (null: none); `start_ms` is the run's start tick;
  // the local address and mask head the XML document.
  DiscoverSession(FILE* events, uint32_t start_ms, const TNetAddr& local, const TNetAddr& mask);
  ~DiscoverSession();
  DiscoverSession(const DiscoverSession&) = delete;
  DiscoverSession& operator=(const DiscoverSession&) = delete;

  // The passive service's three events (0 found, 1 lost, 2 data).
  void OnEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data);

  const std::vector<DiscoveredDevice>& Devices() const { return devices_; }
  std::string Table() const;
  std::string Json() const;
  // The device-data-list document of everything learned (empty when nothing was).
  std::string Xml();

 private:
  DiscoveredDevice& DeviceFor(const std::string& ip, const std::string& mac);
  double Elapsed() const;

  FILE* events_;
  uint32_t startMs_;
  std::vector<DiscoveredDevice> devices_;  // discovery order
  TDisDeviceDataList* list_;               // the same facts as records, for the XML
};

}  // namespace vela
