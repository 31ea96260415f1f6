// DiscoverFacts: one converter per record kind, through the records' accessors.
#include "cli/cli_discover_facts.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "cli/cli_snmp_names.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data_all.h"

namespace vela {

namespace {

std::string Text(const TString* s) { return s == nullptr ? std::string() : SafeDeviceText(s->data, s->length); }

void Add(std::vector<DiscoverFact>& facts, const std::string& key, const TString* value) {
  facts.emplace_back(key, Text(value));
}

void AddList(std::vector<DiscoverFact>& facts, const std::string& key, const TStringList* list) {
  if (list == nullptr) return;
  for (ListNode* n = TList_First(list); n != nullptr; n = TList_Next(list, n)) {
    facts.emplace_back(key, Text(TStringList_GetItem(list, n)));
  }
}

// "Hex-STRING: 4B 4C 32" holds text that the agent sent as octets; show the text
// when it is text, the value as printed otherwise.
std::string SnmpValue(const TString* value) {
  static const char kHex[] = "Hex-STRING: ";
  if (value == nullptr) return "";
  const std::string printed(value->data, static_cast<size_t>(value->length));
  if (printed.rfind(kHex, 0) != 0) return Text(value);
  std::string bytes;
  for (size_t i = sizeof kHex - 1; i + 1 < printed.size();) {
    if (printed[i] == ' ' || printed[i] == '\n') {
      ++i;
      continue;
    }
    unsigned byte = 0;
    if (sscanf(printed.c_str() + i, "%2x", &byte) != 1) return Text(value);
    if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') return Text(value);
    bytes += static_cast<char>(byte);
    i += 2;
  }
  return SafeDeviceText(bytes.data(), bytes.size());
}

int32_t OnSnmp(const TNetAddr*, const uint8_t*, const TSnmpOid* oid, const TString* value, void* context) {
  auto* facts = static_cast<std::vector<DiscoverFact>*>(context);
  facts->emplace_back("snmp." + SnmpObjectName(Text(oid != nullptr ? oid->text : nullptr)), SnmpValue(value));
  return 0;
}

int32_t OnUpnp(const TNetAddr*, const uint8_t*, const TString* name, const TString* value, void* context) {
  static_cast<std::vector<DiscoverFact>*>(context)->emplace_back("upnp." + Text(name), Text(value));
  return 0;
}

int32_t OnHttp(const TNetAddr*, const TString* name, const TString* value, void* context) {
  static_cast<std::vector<DiscoverFact>*>(context)->emplace_back("http." + Text(name), Text(value));
  return 0;
}

int32_t OnMdnsInstance(const TString* name, const TString* type, void* context) {
  static_cast<std::vector<DiscoverFact>*>(context)->emplace_back("mdns.instance", Text(name) + " (" + Text(type) + ")");
  return 0;
}

int32_t OnMdnsTxt(const TString* key, const TString* value, void* context) {
  static_cast<std::vector<DiscoverFact>*>(context)->emplace_back("mdns.txt." + Text(key), Text(value));
  return 0;
}

int32_t OnWsdField(const TString* name, const TString* value, void* context) {
  static_cast<std::vector<DiscoverFact>*>(context)->emplace_back("wsd." + Text(name), Text(value));
  return 0;
}

int32_t OnPort(const TNetAddr*, const uint8_t*, int32_t port, int32_t state, void* context) {
  if (state == DIS_PORT_STATE_OPEN) {
    auto* open = static_cast<std::string*>(context);
    if (!open->empty()) *open += ",";
    *open += std::to_string(port);
  }
  return 0;
}

}  // namespace

std::string DiscoverIpText(const TNetAddr* ip) {
  char text[INET6_ADDRSTRLEN] = "";
  if (ip == nullptr) return text;
  if (ip->type == KEX_NETADDR_IPV6) return inet_ntop(AF_INET6, ip->address, text, sizeof text) ? text : "";
  char plain[KEX_NETADDR_TEXT_SIZE] = "";
  TNetAddr_WriteText(ip, plain);
  return plain;
}

std::vector<DiscoverFact> DiscoverFacts(const TDisData* data) {
  std::vector<DiscoverFact> facts;
  switch (TDisData_Type(data)) {
    case DIS_DATA_TYPE_DHCP: {
      auto* d = static_cast<const TDisDhcpData*>(data);
      Add(facts, "dhcp.hostname", d->hostName);
      Add(facts, "dhcp.vendor", d->vendorClassId);
      if (d->paramRequestList != nullptr && d->paramRequestList->length > 0) Add(facts, "dhcp.prl", d->paramRequestList);
      if (d->maxMessageSize > 0) facts.emplace_back("dhcp.maxsize", std::to_string(d->maxMessageSize));
      break;
    }
    case DIS_DATA_TYPE_NBNS: {
      auto* d = static_cast<const TDisNbnsData*>(data);
      Add(facts, "nbns.hostname", TDisNbnsData_GetHostName(d));
      Add(facts, "nbns.workgroup", TDisNbnsData_GetWorkGroupName(d));
      break;
    }
    case DIS_DATA_TYPE_SMB: {
      auto* d = static_cast<const TDisSmbData*>(data);
      Add(facts, "smb.hostname", d->hostName);
      facts.emplace_back("smb.os", std::to_string(d->osMajorVer) + "." + std::to_string(d->osMinorVer));
      char type[16];
      snprintf(type, sizeof type, "0x%08x", d->serverType);
      facts.emplace_back("smb.servertype", type);
      break;
    }
    case DIS_DATA_TYPE_SNMP: TDisSnmpData_Iterate(static_cast<const TDisSnmpData*>(data), OnSnmp, &facts); break;
    case DIS_DATA_TYPE_UPNP: TDisUpnpData_Iterate(static_cast<const TDisUpnpData*>(data), OnUpnp, &facts); break;
    case DIS_DATA_TYPE_HTTP: {
      auto* d = static_cast<const TDisHttpData*>(data);
      if (d->hasBasicAuth) Add(facts, "http.realm", TDisHttpData_GetBasicAuthInfo(d));
      TDisHttpData_Iterate(d, OnHttp, &facts);
      break;
    }
    case DIS_DATA_TYPE_PORTSCAN: {
      std::string open;
      TDisPortScanData_Iterate(static_cast<const TDisPortScanData*>(data), OnPort, &open);
      facts.emplace_back("ports.open", open);
      break;
    }
    case DIS_DATA_TYPE_FTP: AddList(facts, "ftp.banner", &static_cast<const TDisFtpData*>(data)->items); break;
    case DIS_DATA_TYPE_SSH: AddList(facts, "ssh.banner", &static_cast<const TDisSshData*>(data)->items); break;
    case DIS_DATA_TYPE_TELNET: AddList(facts, "telnet.banner", &static_cast<const TDisTelnetData*>(data)->items); break;
    case DIS_DATA_TYPE_MDNS: {
      auto* d = static_cast<const TDisMdnsData*>(data);
      if (d->hostName != nullptr && d->hostName->length > 0) Add(facts, "mdns.hostname", d->hostName);
      AddList(facts, "mdns.service", &d->serviceTypes);
      TDisMdnsData_IterateInstances(d, OnMdnsInstance, &facts);
      TDisMdnsData_IterateTxt(d, OnMdnsTxt, &facts);
      break;
    }
    case DIS_DATA_TYPE_WSD: {
      auto* d = static_cast<const TDisWsdData*>(data);
      Add(facts, "wsd.endpoint", d->endpoint);
      if (d->types->length > 0) Add(facts, "wsd.types", d->types);
      if (d->xaddrs->length > 0) Add(facts, "wsd.xaddrs", d->xaddrs);
      TDisWsdData_IterateFields(d, OnWsdField, &facts);
      break;
    }
    case DIS_DATA_TYPE_IPV6: {
      auto* d = static_cast<const TDisIpv6Data*>(data);
      for (int32_t i = 0; i < d->count && i < DIS_IPV6_DATA_ADDRESS_LIMIT; ++i) {
        facts.emplace_back("ipv6.address", DiscoverIpText(&d->addresses[i]));
      }
      if (d->router) facts.emplace_back("ipv6.router", "yes");
      break;
    }
    default: break;
  }
  return facts;
}

}  // namespace vela
