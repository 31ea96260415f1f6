// DiscoverSession: event lines, the device list and its two renderings.
#include "cli/cli_discover_session.h"

#include <algorithm>

#include "cli/cli_json.h"
#include "cli/cli_snmp_names.h"
#include "cli/cli_text_cells.h"
#include "dis/base/kex_clock.h"
#include "dis/base/mac_addr.h"

namespace vela {

namespace {

std::string IpText(const TNetAddr* ip) { return DiscoverIpText(ip); }

std::string MacText(const uint8_t* mac) {
  char text[KEX_MACADDR_TEXT_SIZE] = "";
  if (mac != nullptr) MacAddr_WriteText(mac, text);
  return text;
}

const char* KindName(int32_t kind) {
  static const char* const kNames[] = {"arp", "dhcp", "ssdp", "snmp", "smb", "upnp", "http", "nbns", "ports", "ftp",
                                       "ssh", "telnet", "mdns", "wsd", "ipv6"};
  static_assert(sizeof kNames / sizeof kNames[0] == DIS_DATA_TYPE_COUNT, "a name for every record kind");
  return kind >= 0 && kind < DIS_DATA_TYPE_COUNT ? kNames[kind] : "?";
}

// "12.3.4.5" sorts after "12.3.4.10" as text; order the table by address value.
uint32_t Ipv4Value(const std::string& ip) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (sscanf(ip.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return UINT32_MAX;
  return (a << 24) | (b << 16) | (c << 8) | d;
}

}  // namespace

std::string DiscoverEventLine(double at, const char* what, const std::string& ip, const std::string& mac,
                              const char* kind, const std::vector<DiscoverFact>& facts, size_t width) {
  char head[96];
  snprintf(head, sizeof head, "%7.1fs %-5s %-15s %s", at, what, ip.c_str(), mac.c_str());
  std::string line = head;
  if (kind != nullptr) {
    line += std::string(" ") + kind;
    // SNMP walks bring dozens of objects: the line names those that say what
    // the device is. Cut to a terminal, the keys go without their kind.
    const size_t kind_prefix = width > 0 ? std::string(kind).size() + 1 : 0;
    size_t more = 0;
    for (const DiscoverFact& f : facts) {
      if (f.first.rfind("snmp.", 0) == 0 && !SnmpObjectTells(f.first.substr(5))) {
        ++more;
        continue;
      }
      const std::string& value = width > 0 && f.second.empty() ? std::string("-") : f.second;
      line += " " + f.first.substr(f.first.rfind(kind, 0) == 0 ? kind_prefix : 0) + "=" + value;
    }
    if (more > 0) line += " (+" + std::to_string(more) + " objects)";
  }
  return (width > 0 ? CutToCells(line, width) : line) + "\n";
}

DiscoverSession::DiscoverSession(FILE* events, uint32_t start_ms, const TNetAddr& local, const TNetAddr& mask,
                                 size_t event_width)
    : events_(events), eventWidth_(event_width), startMs_(start_ms), list_(DisDeviceDataList_New()) {
  TDisDeviceDataList_SetLocalAddr(list_, &local);
  TDisDeviceDataList_SetSubnetMask(list_, &mask);
  TDisDeviceDataList_SetEnableFormat(list_, true);
}

DiscoverSession::~DiscoverSession() {
  if (list_ != nullptr) TDisDeviceDataList_Delete(list_);
}

std::string DiscoverSession::Xml() {
  TString* xml = nullptr;
  if (list_ == nullptr || TDisDeviceDataList_MakeXML(list_, &xml) != KEX_E_OK || xml == nullptr) return "";
  std::string text(xml->data, static_cast<size_t>(xml->length));
  TString_Delete(xml);
  return text;
}

double DiscoverSession::Elapsed() const { return (kexGetTickCountPeer() - startMs_) / 1000.0; }

DiscoveredDevice& DiscoverSession::DeviceFor(const std::string& ip, const std::string& mac) {
  for (DiscoveredDevice& d : devices_) {
    if (d.ip == ip) return d;
  }
  DiscoveredDevice device;
  device.ip = ip;
  device.mac = mac;
  device.foundAt = Elapsed();
  devices_.push_back(device);
  return devices_.back();
}

void DiscoverSession::OnEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data) {
  const std::string ipText = IpText(ip);
  const std::string macText = MacText(mac);
  if (ipText.empty()) return;
  DiscoveredDevice& device = DeviceFor(ipText, macText);
  if (list_ != nullptr && mac != nullptr) {
    if (event == 0) TDisDeviceDataList_CreateEntry(list_, ip, mac);
    if (event == 1) TDisDeviceDataList_DeleteEntry(list_, ip);
    if (event == 2 && data != nullptr) TDisDeviceDataList_SetEntryData(list_, ip, mac, data);
  }
  switch (event) {
    case 0:  // found
      if (device.lost || device.mac != macText) {  // back, or another device now
        device.facts.clear();
        device.factsAt.clear();
      }
      device.mac = macText;
      device.lost = false;
      if (events_ != nullptr)
        fputs(DiscoverEventLine(Elapsed(), "FOUND", ipText, macText, nullptr, {}, eventWidth_).c_str(), events_);
      break;
    case 1:  // lost
      device.lost = true;
      if (events_ != nullptr)
        fputs(DiscoverEventLine(Elapsed(), "LOST", ipText, macText, nullptr, {}, eventWidth_).c_str(), events_);
      break;
    case 2: {  // data
      const int32_t kind = TDisData_Type(data);
      std::vector<DiscoverFact> facts = DiscoverFacts(data);
      if (events_ != nullptr)
        fputs(DiscoverEventLine(Elapsed(), "DATA", ipText, macText, KindName(kind), facts, eventWidth_).c_str(),
              events_);
      device.facts[kind] = std::move(facts);
      device.factsAt[kind] = Elapsed();
      break;
    }
    default:
      return;
  }
  if (events_ != nullptr) fflush(events_);
}

std::string DiscoverSession::Table(size_t width, bool every_object) const {
  std::vector<const DiscoveredDevice*> sorted;
  for (const DiscoveredDevice& d : devices_) sorted.push_back(&d);
  std::stable_sort(sorted.begin(), sorted.end(), [](const DiscoveredDevice* a, const DiscoveredDevice* b) {
    return Ipv4Value(a->ip) < Ipv4Value(b->ip);
  });
  std::string out;
  auto add = [&out, width](const std::string& line) { out += (width > 0 ? CutToCells(line, width) : line) + "\n"; };
  char line[256];
  snprintf(line, sizeof line, "%-15s  %-17s  %7s  %s", "IP", "MAC", "FOUND", "STATE");
  add(line);
  for (const DiscoveredDevice* d : sorted) {
    snprintf(line, sizeof line, "%-15s  %-17s  %6.1fs  %s", d->ip.c_str(), d->mac.c_str(), d->foundAt,
             d->lost ? "lost" : "present");
    add(line);
    for (const auto& [kind, facts] : d->facts) {
      size_t unnamed = 0;
      for (const DiscoverFact& f : facts) {
        if (!every_object && kind == DIS_DATA_TYPE_SNMP && !SnmpObjectTells(f.first.substr(5))) {
          ++unnamed;
          continue;
        }
        add("    " + f.first + ": " + (f.second.empty() ? "-" : f.second));
      }
      if (unnamed > 0) add("    snmp: " + std::to_string(unnamed) + " more objects (-v or --json lists them)");
    }
  }
  snprintf(line, sizeof line, "%zu device(s)", devices_.size());
  add(line);
  return out;
}

std::string DiscoverSession::Json() const {
  std::string out = "{\"devices\":[";
  bool firstDevice = true;
  for (const DiscoveredDevice& d : devices_) {
    out += firstDevice ? "\n  " : ",\n  ";
    firstDevice = false;
    char found[32];
    snprintf(found, sizeof found, "%.1f", d.foundAt);
    out += "{\"ip\":" + JsonString(d.ip) + ",\"mac\":" + JsonString(d.mac) + ",\"found_at\":" + found +
           ",\"lost\":" + (d.lost ? "true" : "false") + ",\"facts\":[";
    bool firstFact = true;
    for (const auto& [kind, facts] : d.facts) {
      const auto at = d.factsAt.find(kind);
      snprintf(found, sizeof found, "%.1f", at != d.factsAt.end() ? at->second : 0.0);
      for (const DiscoverFact& f : facts) {
        out += firstFact ? "" : ",";
        firstFact = false;
        out += "{\"key\":" + JsonString(f.first) + ",\"value\":" + JsonString(f.second) + ",\"at\":" + found + "}";
      }
    }
    out += "]}";
  }
  return out + "\n]}\n";
}

}  // namespace vela
