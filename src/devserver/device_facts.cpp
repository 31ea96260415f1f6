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
void Append(std::vector<T>* to, const std::vector<T>& from) {
  to->insert(to->end(), from.begin(), from.end());
}

void Fill(std::string* to, const std::string& from) {
  if (to->empty()) *to = from;
}

void Pool(DeviceFacts* to, const DeviceFacts& from) {
  if (!IsIpv4(to->ip) && IsIpv4(from.ip)) to->ip = from.ip;
  to->hasDhcp = to->hasDhcp || from.hasDhcp;
  Fill(&to->dhcpHostName, from.dhcpHostName);
  Fill(&to->dhcpVendorClass, from.dhcpVendorClass);
  Fill(&to->nbnsName, from.nbnsName);
  Fill(&to->nbnsWorkgroup, from.nbnsWorkgroup);
  for (int port : from.openPorts) {
    bool known = false;
    for (int p : to->openPorts) known = known || p == port;
    if (!known) to->openPorts.push_back(port);
  }
  if (!to->hasSmb && from.hasSmb) {
    to->hasSmb = true;
    to->smbName = from.smbName;
    to->smbMajor = from.smbMajor;
    to->smbMinor = from.smbMinor;
    to->smbServerType = from.smbServerType;
  }
  Append(&to->snmp, from.snmp);
  Append(&to->upnp, from.upnp);
  Append(&to->telnetBanners, from.telnetBanners);
  Append(&to->sshBanners, from.sshBanners);
  Fill(&to->ftpBanner, from.ftpBanner);
  Fill(&to->httpRealm, from.httpRealm);
  Append(&to->http, from.http);
}

}  // namespace

std::vector<DeviceFacts> MergeByMac(std::vector<DeviceFacts> devices) {
  std::vector<DeviceFacts> merged;
  merged.reserve(devices.size());
  std::unordered_map<std::string, size_t> byMac;
  for (DeviceFacts& d : devices) {
    const std::string key = Lower(d.mac);
    if (key.empty() || key == "00:00:00:00:00:00") {
      merged.push_back(std::move(d));
      continue;
    }
    auto [it, added] = byMac.emplace(key, merged.size());
    if (added) {
      merged.push_back(std::move(d));
    } else {
      Pool(&merged[it->second], d);
    }
  }
  return merged;
}

}  // namespace vela
