// DeviceFacts: what one "entry" of a device-data-list document tells about a
// device, as plain strings and numbers, ready for the classifier.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vela {

using NamedText = std::pair<std::string, std::string>;

struct DeviceFacts {
  std::string ip;
  std::string mac;  // as the document writes it ("00:1b:a9:77:00:15")

  bool hasDhcp = false;
  std::string dhcpHostName;     // option 12
  std::string dhcpVendorClass;  // option 60

  std::string nbnsName;
  std::string nbnsWorkgroup;

  std::vector<int> openPorts;

  bool hasSmb = false;
  std::string smbName;
  int smbMajor = 0;
  int smbMinor = 0;
  uint32_t smbServerType = 0;

  std::vector<NamedText> snmp;  // object identifier (no leading dot), value as received
  std::vector<NamedText> upnp;  // element name, value
  std::vector<std::string> telnetBanners;
  std::vector<std::string> sshBanners;
  std::string ftpBanner;
  std::string httpRealm;       // the WWW-Authenticate header's text
  std::vector<NamedText> http;  // body elements: name ("title"), value
};

// One DeviceFacts per MAC address, in the order the MACs first appear: the
// entries of one device (its IPv4 and IPv6 addresses) pooled, its IP the first
// IPv4 address among them (else the first address), since the survey keeps
// one record per MAC whose IP is an IPv4 address. The all-zero MAC and entries
// without MAC stay as they are.
std::vector<DeviceFacts> MergeByMac(std::vector<DeviceFacts> devices);

}  // namespace vela
