// Adapter enumeration on Linux: if_nameindex for the links, sysfs for type,
// flags, operstate, carrier and driver, getifaddrs for addresses, the IPv4
// routing table for default gateways, the udev database for model names.
#include "diag/adapter_enum.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/ethtool.h>
#include <net/if_arp.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "diag/diag_log.h"
#include "diag/default_route.h"

namespace vela {

namespace {

struct Link {
  unsigned index = 0;
  std::string name;
};

// First line of a sysfs attribute, or empty when it cannot be read (carrier,
// for example, cannot be read while the link is down).
std::string ReadSysfs(const std::string& name, const char* attribute) {
  std::ifstream file("/sys/class/net/" + name + "/" + attribute);
  std::string line;
  if (!file || !std::getline(file, line)) return "";
  return line;
}

bool ReadSysfsNumber(const std::string& name, const char* attribute, long& value) {
  std::string text = ReadSysfs(name, attribute);
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = strtol(text.c_str(), &end, 0);  // "flags" is hex with 0x, the rest decimal
  return errno == 0 && end != text.c_str();
}

// "Vendor Model" from the udev hardware database, when udev knows the link.
std::string UdevModel(unsigned index) {
  std::ifstream file("/run/udev/data/n" + std::to_string(index));
  if (!file) return "";
  std::string line, vendor, model;
  while (std::getline(file, line)) {
    if (line.rfind("E:ID_MODEL_FROM_DATABASE=", 0) == 0) model = line.substr(25);
    if (line.rfind("E:ID_VENDOR_FROM_DATABASE=", 0) == 0) vendor = line.substr(26);
  }
  if (model.empty()) return "";
  return vendor.empty() ? model : vendor + " " + model;
}

// The driver's own name (ethtool), e.g. "e1000e", "virtio_net", "veth".
std::string EthtoolDriver(int probe_socket, const std::string& name) {
  if (probe_socket < 0 || name.size() >= IFNAMSIZ) return "";
  ethtool_drvinfo info{};
  info.cmd = ETHTOOL_GDRVINFO;
  ifreq request{};
  memcpy(request.ifr_name, name.c_str(), name.size());
  request.ifr_data = reinterpret_cast<char*>(&info);
  if (ioctl(probe_socket, SIOCETHTOOL, &request) != 0) return "";
  info.driver[sizeof info.driver - 1] = '\0';
  return info.driver;
}

// The driver bound to the link's device in sysfs, when it has a device.
std::string SysfsDriver(const std::string& name) {
  std::error_code error;
  auto target = std::filesystem::read_symlink("/sys/class/net/" + name + "/device/driver", error);
  return error ? "" : target.filename().string();
}

std::string DeviceDescription(int probe_socket, const Link& link) {
  std::string description = UdevModel(link.index);
  if (description.empty()) description = EthtoolDriver(probe_socket, link.name);
  if (description.empty()) description = SysfsDriver(link.name);
  if (description.empty()) description = "Ethernet";
  return description;
}

// The preparation page finds a record by its device name, so equal drivers
// are told apart the way the system names a second card: " #2", " #3", ...
std::string UniqueDeviceName(const std::string& description, std::set<std::string>& used) {
  std::string name = description;
  for (int n = 2; used.count(name) != 0; ++n) name = description + " #" + std::to_string(n);
  used.insert(name);
  return name;
}

std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address == nullptr) return "";
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

struct LinkAddress {
  std::string address;
  std::string mask;
};

// First IPv4 address of each link (with its mask); links with none get their
// first IPv6 address, which makes a connected record invalid.
std::map<std::string, LinkAddress> FirstAddresses(const ifaddrs* list) {
  std::map<std::string, LinkAddress> ipv4, ipv6;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) continue;
    if (entry->ifa_addr->sa_family == AF_INET && ipv4.count(entry->ifa_name) == 0) {
      ipv4[entry->ifa_name] = {AddressText(entry->ifa_addr), AddressText(entry->ifa_netmask)};
    } else if (entry->ifa_addr->sa_family == AF_INET6 && ipv6.count(entry->ifa_name) == 0) {
      ipv6[entry->ifa_name] = {AddressText(entry->ifa_addr), ""};
    }
  }
  for (auto& [name, address] : ipv6) ipv4.emplace(name, address);
  return ipv4;
}

std::vector<Link> ListLinks(bool& ok) {
  std::vector<Link> links;
  struct if_nameindex* names = if_nameindex();
  ok = names != nullptr;
  if (!ok) return links;
  for (struct if_nameindex* item = names; item->if_index != 0 && item->if_name != nullptr; ++item) {
    links.push_back({item->if_index, item->if_name});
  }
  if_freenameindex(names);
  std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.index < b.index; });
  return links;
}

}  // namespace

bool EnumerateAdapters(AdapterList& list) {
  bool links_ok = false;
  std::vector<Link> links = ListLinks(links_ok);
  if (!links_ok) {
    Diag(DiagLevel::kError, "EnumerateAdapters: if_nameindex failed: %s", strerror(errno));
    return false;
  }
  ifaddrs* addresses = nullptr;
  if (getifaddrs(&addresses) != 0) {
    Diag(DiagLevel::kError, "EnumerateAdapters: getifaddrs failed: %s", strerror(errno));
    return false;
  }
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> address_guard(addresses, freeifaddrs);
  std::map<std::string, LinkAddress> first_addresses = FirstAddresses(addresses);
  DefaultGatewayMap gateways;
  if (!ReadDefaultGateways(gateways)) Diag(DiagLevel::kVerbose, "EnumerateAdapters: no IPv4 routing table");

  int probe_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::set<std::string> used_device_names;
  for (const AdapterRecord& existing : list) used_device_names.insert(existing.deviceName);

  for (const Link& link : links) {
    long type = 0, flags = 0;
    if (!ReadSysfsNumber(link.name, "type", type) || type != ARPHRD_ETHER) continue;
    if (!ReadSysfsNumber(link.name, "flags", flags)) flags = 0;
    if (flags & IFF_LOOPBACK) continue;

    AdapterLinkState state;
    state.adminUp = (flags & IFF_UP) != 0;
    state.operstate = ReadSysfs(link.name, "operstate");
    long carrier = -1;
    state.carrier = ReadSysfsNumber(link.name, "carrier", carrier) ? static_cast<int>(carrier) : -1;

    AdapterRecord record;
    record.connectionName = link.name;
    record.deviceName = UniqueDeviceName(DeviceDescription(probe_socket, link), used_device_names);
    record.guid = "{" + link.name + "}";
    record.status = AdapterStatusText(AdapterStatusFromLink(state));
    const LinkAddress& address = first_addresses[link.name];
    auto gateway = gateways.find(link.name);
    ApplyAdapterAddresses(record, address.address, address.mask,
                          gateway == gateways.end() ? "" : gateway->second);
    list.push_back(record);
  }
  if (probe_socket >= 0) close(probe_socket);
  return true;
}

}  // namespace vela
