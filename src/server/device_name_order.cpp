// The human part of the names devices announce: DNS-SD instances, mDNS host
// names and WS-Discovery computer names, and the labels of name sources.
#include "server/device_name_order.h"

#include <cctype>

namespace vela {
namespace {

constexpr size_t kMachineHexDigits = 16;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Hexadecimal digits in S when S holds nothing but those and dashes; 0 otherwise.
size_t HexDigits(std::string_view s) {
  size_t digits = 0;
  for (char c : s) {
    if (c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    ++digits;
  }
  return digits;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

const char* NameSourceLabel(NameSource source) {
  switch (source) {
    case NameSource::kMdnsInstance: return "mdns";
    case NameSource::kMdnsHost: return "mdns-host";
    case NameSource::kUpnp: return "upnp";
    case NameSource::kComputer: return "computer";
    case NameSource::kWsdFriendly: return "wsd";
    case NameSource::kDhcp: return "dhcp";
    case NameSource::kNone: break;
  }
  return "";
}

bool IsMachineName(std::string_view name) {
  name = Trim(name);
  if (HexDigits(name) >= kMachineHexDigits) return true;
  const size_t dash = name.rfind('-');
  return dash != std::string_view::npos && HexDigits(name.substr(dash + 1)) >= kMachineHexDigits;
}

std::string HumanInstanceName(std::string_view instance) {
  std::string_view name = Trim(instance);
  // AirPlay's RAOP instance: the device's MAC in hex, "@", the name.
  const size_t at = name.find('@');
  if (at != std::string_view::npos && at >= 12 && HexDigits(name.substr(0, at)) == at) {
    name = Trim(name.substr(at + 1));
  }
  if (IsMachineName(name)) return {};
  return std::string(name);
}

std::string MdnsHostLabel(std::string_view host) {
  std::string_view label = Trim(host);
  if (!label.empty() && label.back() == '.') label.remove_suffix(1);
  if (EndsWithNoCase(label, ".local")) label.remove_suffix(6);
  if (IsMachineName(label)) return {};
  return std::string(label);
}

std::string WsdComputerName(std::string_view computer) {
  std::string_view name = Trim(computer);
  const size_t slash = name.find('/');
  if (slash != std::string_view::npos) name = Trim(name.substr(0, slash));
  return std::string(name);
}

}  // namespace vela
