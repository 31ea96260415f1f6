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

// One event line: "  12.3s DATA  IP  MAC kind key=value ..." (FOUND and LOST
// lines end after the MAC). Of SNMP objects only those that say what the
// device is are listed, the others counted. WIDTH > 0 cuts the line to that
// many cells and drops the kind from the keys (a terminal: one line per
// event); 0 keeps it whole (-v, files and pipes that scripts read).
std::string DiscoverEventLine(double at, const char* what, const std::string& ip, const std::string& mac,
                              const char* kind, const std::vector<DiscoverFact>& facts, size_t width);

class DiscoverSession {
 public:
  // Event lines go to `events` (null: none), cut to `event_width` cells (0:
  // whole); `start_ms` is the run's start tick; the local address and mask
  // head the XML document.
  DiscoverSession(FILE* events, uint32_t start_ms, const TNetAddr& local, const TNetAddr& mask,
                  size_t event_width = 0);
  ~DiscoverSession();
  DiscoverSession(const DiscoverSession&) = delete;
  DiscoverSession& operator=(const DiscoverSession&) = delete;

  // The passive service's three events (0 found, 1 lost, 2 data).
  void OnEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data);

  const std::vector<DiscoveredDevice>& Devices() const { return devices_; }
  // Every device with its facts, each on a line under it. SNMP objects that
  // do not say what the device is are counted unless EVERY_OBJECT; WIDTH > 0
  // cuts the lines to that many cells.
  std::string Table(size_t width = 0, bool every_object = false) const;
  std::string Json() const;
  // The device-data-list document of everything learned (empty when nothing was).
  std::string Xml();

 private:
  DiscoveredDevice& DeviceFor(const std::string& ip, const std::string& mac);
  double Elapsed() const;

  FILE* events_;
  size_t eventWidth_;
  uint32_t startMs_;
  std::vector<DiscoveredDevice> devices_;  // discovery order
  TDisDeviceDataList* list_;               // the same facts as records, for the XML
};

}  // namespace vela
