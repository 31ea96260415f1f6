// MergeByMac: pools the entries of one device that the document lists once per
// address.
#include "devserver/device_facts.h"

#include <arpa/inet.h>

#include <cctype>
#include <unordered_map>

namespace vela {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsIpv4(const std::string& ip) {
  in_addr a{};
  return inet_pton(AF_INET, ip.c_str(), &a) == 1;
}

template <typename T>
void AppendCapped(std::vector<T>* to, const std::vector<T>& from, size_t cap) {
  for (size_t i = 0; i < from.size() && to->size() < cap; ++i) to->push_back(from[i]);
}

template <typename T>
void Cut(std::vector<T>* list, size_t cap) {
  if (list->size() > cap) list->resize(cap);
}

void Fill(std::string* to, const std::string& from) {
  if (to->empty()) *to = from;
}

// Everything but the ports, which MergeByMac pools with its port table.
void Pool(DeviceFacts* to, const DeviceFacts& from) {
  if (!IsIpv4(to->ip) && IsIpv4(from.ip)) to->ip = from.ip;
  to->hasDhcp = to->hasDhcp || from.hasDhcp;
  Fill(&to->dhcpHostName, from.dhcpHostName);
  Fill(&to->dhcpVendorClass, from.dhcpVendorClass);
  Fill(&to->dhcpParamList, from.dhcpParamList);
  Fill(&to->dhcpMaxSize, from.dhcpMaxSize);
  Fill(&to->mdnsHost, from.mdnsHost);
  AppendCapped(&to->mdnsNames, from.mdnsNames, kMaxObjectsPerDevice);
  AppendCapped(&to->mdnsServices, from.mdnsServices, kMaxObjectsPerDevice);
  AppendCapped(&to->mdnsTxt, from.mdnsTxt, kMaxObjectsPerDevice);
  AppendCapped(&to->wsdTypes, from.wsdTypes, kMaxObjectsPerDevice);
  AppendCapped(&to->wsd, from.wsd, kMaxObjectsPerDevice);
  Fill(&to->nbnsName, from.nbnsName);
  Fill(&to->nbnsWorkgroup, from.nbnsWorkgroup);
  if (!to->hasSmb && from.hasSmb) {
    to->hasSmb = true;
    to->smbName = from.smbName;
    to->smbMajor = from.smbMajor;
    to->smbMinor = from.smbMinor;
    to->smbServerType = from.smbServerType;
  }
  AppendCapped(&to->snmp, from.snmp, kMaxObjectsPerDevice);
  AppendCapped(&to->upnp, from.upnp, kMaxObjectsPerDevice);
  AppendCapped(&to->telnetBanners, from.telnetBanners, kMaxBannersPerDevice);
  AppendCapped(&to->sshBanners, from.sshBanners, kMaxBannersPerDevice);
  Fill(&to->ftpBanner, from.ftpBanner);
  Fill(&to->httpRealm, from.httpRealm);
  AppendCapped(&to->http, from.http, kMaxObjectsPerDevice);
}

// Ports 0-65535 seen so far for one device; cleared port by port afterwards so
// that one table serves every device.
class PortTable {
 public:
  PortTable() : seen_(65536, false) {}
  // The ports of FROM not yet in TO, appended in order while TO has room.
  void Add(std::vector<int>* to, const std::vector<int>& from) {
    for (int port : from) {
      if (to->size() >= kMaxPortsPerDevice) return;
      if (port < 0 || port > 65535 || seen_[static_cast<size_t>(port)]) continue;
      seen_[static_cast<size_t>(port)] = true;
      to->push_back(port);
    }
  }
  void Clear(const std::vector<int>& ports) {
    for (int port : ports)
      if (port >= 0 && port <= 65535) seen_[static_cast<size_t>(port)] = false;
  }

 private:
  std::vector<bool> seen_;
};

}  // namespace

void CapFacts(DeviceFacts* d) {
  Cut(&d->openPorts, kMaxPortsPerDevice);
  Cut(&d->snmp, kMaxObjectsPerDevice);
  Cut(&d->upnp, kMaxObjectsPerDevice);
  Cut(&d->http, kMaxObjectsPerDevice);
  Cut(&d->mdnsNames, kMaxObjectsPerDevice);
  Cut(&d->mdnsServices, kMaxObjectsPerDevice);
  Cut(&d->mdnsTxt, kMaxObjectsPerDevice);
  Cut(&d->wsdTypes, kMaxObjectsPerDevice);
  Cut(&d->wsd, kMaxObjectsPerDevice);
  Cut(&d->telnetBanners, kMaxBannersPerDevice);
  Cut(&d->sshBanners, kMaxBannersPerDevice);
}

std::vector<DeviceFacts> MergeByMac(std::vector<DeviceFacts> devices) {
  // The entries of each MAC, in the order the MACs first appear.
  std::vector<std::vector<size_t>> groups;
  groups.reserve(devices.size());
  std::unordered_map<std::string, size_t> byMac;
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::string key = Lower(devices[i].mac);
    if (key.empty() || key == "00:00:00:00:00:00") {
      groups.push_back({i});
      continue;
    }
    auto [it, added] = byMac.emplace(key, groups.size());
    if (added) groups.push_back({i});
    else groups[it->second].push_back(i);
  }
  std::vector<DeviceFacts> merged;
  merged.reserve(groups.size());
  PortTable table;
  for (const std::vector<size_t>& group : groups) {
    DeviceFacts d = std::move(devices[group[0]]);
    std::vector<int> ports;
    table.Add(&ports, d.openPorts);
    CapFacts(&d);
    for (size_t k = 1; k < group.size(); ++k) {
      const DeviceFacts& other = devices[group[k]];
      Pool(&d, other);
      table.Add(&ports, other.openPorts);
    }
    table.Clear(ports);
    d.openPorts = std::move(ports);
    merged.push_back(std::move(d));
  }
  return merged;
}

}  // namespace vela
