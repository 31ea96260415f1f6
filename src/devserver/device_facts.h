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
  std::string dhcpParamList;    // option 55 as decimal codes in the client's order, "1,3,6,15"
  std::string dhcpMaxSize;      // option 57, decimal

  // mDNS/DNS-SD: the .local host name, service instances (the human names),
  // service types ("_ipp._tcp") and TXT keys with their values.
  std::string mdnsHost;
  std::vector<std::string> mdnsNames;
  std::vector<std::string> mdnsServices;
  std::vector<NamedText> mdnsTxt;

  // WS-Discovery: the types of its ProbeMatch or Hello ("wsdp:Device",
  // "pub:Computer", "wprt:PrintDeviceType") and the metadata it offers
  // (element name, value: FriendlyName, Manufacturer, ModelName, ...).
  std::vector<std::string> wsdTypes;
  std::vector<NamedText> wsd;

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

// What one device may bring, however many entries it has: a survey sends a few
// dozen ports and objects and a banner or two; the rest is not read.
inline constexpr size_t kMaxPortsPerDevice = 1024;
inline constexpr size_t kMaxObjectsPerDevice = 512;  // each of SNMP, UPnP, HTTP, mDNS, WS-Discovery
inline constexpr size_t kMaxBannersPerDevice = 16;   // each of Telnet, SSH

// Cuts each list of D to the limits above.
void CapFacts(DeviceFacts* d);

// One DeviceFacts per MAC address, in the order the MACs first appear: the
// entries of one device (its IPv4 and IPv6 addresses) pooled, its IP the first
// IPv4 address among them (else the first address), since the survey keeps
// one record per MAC whose IP is an IPv4 address; its ports without repeats,
// in first-seen order; every list within the limits. The all-zero MAC and
// entries without MAC stay as they are. Linear in the facts.
std::vector<DeviceFacts> MergeByMac(std::vector<DeviceFacts> devices);

}  // namespace vela
