// Classifier: the facts of one device, the rules that match them, the weighted
// vote for the type and the strongest rule for each other answer.
#include "devserver/classifier.h"

#include "devserver/page_title_name.h"
#include "server/device_name_order.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace vela {

namespace {

constexpr size_t kMaxMatchedLength = 1024;  // of a device's text, for matching
constexpr size_t kMaxAnswerLength = 256;    // of a device's text put into an answer

constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2.0";
constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kHrDeviceDescr = "1.3.6.1.2.1.25.3.2.1.3.";
constexpr const char* kPrinterMib = "1.3.6.1.2.1.43.";

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The object and every object under it: "1.3.6.1.2.1.25" covers "...25.3.2.1.3.1".
bool OidUnder(const std::string& oid, const std::string& base) {
  return oid == base || (oid.size() > base.size() && oid.compare(0, base.size(), base) == 0 && oid[base.size()] == '.');
}

// Names of the SMB server-type bits that tell what a host is.
void AddSmbRoles(uint32_t type, std::vector<DeviceFact>* facts) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kRoles[] = {{0x00000001, "workstation"}, {0x00000002, "server"},       {0x00000008, "domain_controller"},
                {0x00000200, "printq"},      {0x00000800, "unix"},         {0x00001000, "nt"},
                {0x00008000, "nt_server"},   {0x00040000, "master_browser"}, {0x00400000, "win95"}};
  for (const auto& r : kRoles)
    if (type & r.bit) facts->emplace_back("smb.role", r.name);
}

void Add(std::vector<DeviceFact>* facts, const char* field, const std::string& value) {
  std::string v = Trim(value);
  if (!v.empty()) facts->emplace_back(field, std::move(v));
}

// The name a person gave the device, by the survey's order of name sources
// (server/device_name_order.h): a DNS-SD instance or a cast device's TXT fn,
// the mDNS host name, the UPnP friendlyName, the computer name (SMB, NetBIOS,
// WS-Discovery host), the WS-Discovery FriendlyName, the DHCP host name; SNMP
// sysName when there is none of those, then the title of its web page when
// that names the device (PageTitleName; VENDOR is the MAC's organisation).
// The first name of the best source wins.
std::string BestName(const DeviceFacts& d, const std::string& vendor) {
  std::string best;
  NameSource bestSource = NameSource::kNone;
  auto offer = [&](const std::string& name, NameSource source) {
    const std::string n = Trim(name);
    if (!n.empty() && (best.empty() || static_cast<int>(source) > static_cast<int>(bestSource))) {
      best = n;
      bestSource = source;
    }
  };
  for (const NamedText& t : d.mdnsTxt)
    if (t.first == "fn" && !IsMachineName(t.second)) offer(t.second, NameSource::kMdnsInstance);
  for (const std::string& n : d.mdnsNames) offer(HumanInstanceName(n), NameSource::kMdnsInstance);
  offer(MdnsHostLabel(d.mdnsHost), NameSource::kMdnsHost);
  for (const NamedText& e : d.upnp)
    if (e.first == "friendlyName") offer(e.second, NameSource::kUpnp);
  offer(d.smbName, NameSource::kComputer);
  offer(d.nbnsName, NameSource::kComputer);
  for (const NamedText& e : d.wsd) {
    if (EqualsIgnoreCase(e.first, "Computer")) offer(WsdComputerName(e.second), NameSource::kComputer);
    if (EqualsIgnoreCase(e.first, "FriendlyName")) offer(e.second, NameSource::kWsdFriendly);
  }
  offer(d.dhcpHostName, NameSource::kDhcp);
  if (!best.empty()) return best;
  for (const NamedText& o : d.snmp)
    if (o.first == kSysName && !Trim(SnmpValueText(o.second)).empty()) return Trim(SnmpValueText(o.second));
  for (const NamedText& b : d.http) {
    if (b.first != "title") continue;
    std::string name = PageTitleName(b.second, vendor);
    if (!name.empty()) return name;
  }
  return {};
}

// A device's text in an answer: at most 256 bytes, not cut inside a UTF-8 sequence.
std::string Clip(const std::string& text) {
  if (text.size() <= kMaxAnswerLength) return text;
  size_t n = kMaxAnswerLength;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

struct Pick {
  std::string value;
  int weight = 0;
  void Offer(const std::string& v, int w) {
    if (!v.empty() && w > weight) {
      value = v;
      weight = w;
    }
  }
};

}  // namespace

std::string ChoosePlatform(const std::vector<std::pair<std::string, int>>& offers) {
  Pick best;
  for (const auto& [platform, weight] : offers) best.Offer(platform, weight);
  // A family without version takes the version of its heaviest refinement.
  const std::string family = best.value + " ";
  Pick version;
  for (const auto& [platform, weight] : offers) {
    const std::string_view head = std::string_view(platform).substr(0, family.size());
    if (platform.size() > family.size() && EqualsIgnoreCase(head, family)) {
      version.Offer(platform, weight);
    }
  }
  return version.value.empty() ? best.value : version.value;
}

std::string SnmpValueText(const std::string& printed) {
  static const char kHex[] = "Hex-STRING:";
  if (StartsWith(printed, kHex)) {
    std::string bytes;
    for (size_t i = sizeof kHex - 1; i < printed.size();) {
      if (std::isspace(static_cast<unsigned char>(printed[i]))) {
        ++i;
        continue;
      }
      unsigned byte = 0;
      if (i + 1 >= printed.size() || std::sscanf(printed.c_str() + i, "%2x", &byte) != 1) break;
      if (byte == 0) break;  // a C string's terminator sent along
      bytes += static_cast<char>(byte);
      i += 2;
    }
    return bytes;
  }
  // "TYPE: value": a type is a word of letters, digits and dashes.
  size_t colon = printed.find(": ");
  std::string value = printed;
  if (colon != std::string::npos && colon > 0 && colon < 24) {
    bool word = true;
    for (size_t i = 0; i < colon; ++i) {
      const unsigned char c = printed[i];
      if (!std::isalnum(c) && c != '-') word = false;
    }
    if (word) value = printed.substr(colon + 2);
  }
  value = Trim(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (!value.empty() && value[0] == '.' && value.size() > 1 && std::isdigit(static_cast<unsigned char>(value[1]))) {
    value.erase(0, 1);  // an OID value without its leading dot
  }
  return value;
}

std::vector<DeviceFact> DeviceFactList(const DeviceFacts& d, const OuiRegistry& oui) {
  std::vector<DeviceFact> facts;
  const std::string vendor = oui.Vendor(d.mac);
  Add(&facts, "mac.vendor", vendor);
  Add(&facts, "name", BestName(d, vendor));
  Add(&facts, "dhcp.hostname", d.dhcpHostName);
  Add(&facts, "dhcp.vendor", d.dhcpVendorClass);
  Add(&facts, "dhcp.params", d.dhcpParamList);
  Add(&facts, "dhcp.maxsize", d.dhcpMaxSize);
  Add(&facts, "mdns.host", d.mdnsHost);
  for (const std::string& n : d.mdnsNames) Add(&facts, "mdns.name", n);
  for (const std::string& t : d.mdnsServices) Add(&facts, "mdns.service", t);
  for (const NamedText& t : d.mdnsTxt) {
    if (!t.first.empty()) Add(&facts, ("mdns.txt." + t.first).c_str(), t.second);
  }
  for (const std::string& t : d.wsdTypes) Add(&facts, "wsd.type", t);
  for (const NamedText& e : d.wsd) {
    if (!e.first.empty()) Add(&facts, ("wsd." + e.first).c_str(), e.second);
  }
  Add(&facts, "nbns.name", d.nbnsName);
  Add(&facts, "nbns.workgroup", d.nbnsWorkgroup);
  if (d.hasSmb) {
    Add(&facts, "smb.name", d.smbName);
    Add(&facts, "smb.os", std::to_string(d.smbMajor) + "." + std::to_string(d.smbMinor));
    AddSmbRoles(d.smbServerType, &facts);
  }
  for (const NamedText& o : d.snmp) {
    Add(&facts, "snmp.oid", o.first);
    const std::string value = SnmpValueText(o.second);
    if (o.first == kSysDescr) Add(&facts, "snmp.sysDescr", value);
    if (o.first == kSysObjectId) Add(&facts, "snmp.sysObjectID", value);
    if (o.first == kSysName) Add(&facts, "snmp.sysName", value);
    if (StartsWith(o.first, kHrDeviceDescr)) Add(&facts, "snmp.hrDeviceDescr", value);
    if (StartsWith(o.first, kPrinterMib)) Add(&facts, "snmp.printer", value);
  }
  for (const NamedText& e : d.upnp) {
    if (!e.first.empty()) Add(&facts, ("upnp." + e.first).c_str(), e.second);
  }
  Add(&facts, "http.realm", d.httpRealm);
  for (const NamedText& b : d.http) {
    if (!b.first.empty()) Add(&facts, ("http." + b.first).c_str(), b.second);
  }
  for (const std::string& b : d.telnetBanners) Add(&facts, "telnet.banner", b);
  for (const std::string& b : d.sshBanners) Add(&facts, "ssh.banner", b);
  Add(&facts, "ftp.banner", d.ftpBanner);
  for (int port : d.openPorts) Add(&facts, "port", std::to_string(port));
  return facts;
}

DeviceGuess Classifier::Classify(const DeviceFacts& device, Explanation* why) const {
  const std::vector<DeviceFact> facts = DeviceFactList(device, oui_);
  struct Match {
    const ClassifyRule* rule;
    std::string value;
  };
  std::vector<Match> matches;
  for (const ClassifyRule& rule : rules_.rules()) {
    const bool byOid = StartsWith(rule.field, "snmp.") && std::isdigit(static_cast<unsigned char>(rule.field[5]));
    if (byOid) {
      const std::string oid = rule.field.substr(5);
      for (const NamedText& o : device.snmp) {
        if (!OidUnder(o.first, oid)) continue;
        const std::string value = Trim(SnmpValueText(o.second));
        if (GlobMatch(rule.pattern, std::string_view(value).substr(0, kMaxMatchedLength))) {
          matches.push_back({&rule, value});
          break;
        }
      }
      continue;
    }
    // Field names ignore case: element names and TXT keys are spelt as each device spells them.
    for (const DeviceFact& f : facts) {
      if (EqualsIgnoreCase(f.first, rule.field) &&
          GlobMatch(rule.pattern, std::string_view(f.second).substr(0, kMaxMatchedLength))) {
        matches.push_back({&rule, f.second});
        break;
      }
    }
  }
  // The type: the highest sum of weights; on a tie the type voted for first.
  std::vector<std::pair<std::string, int>> votes;
  for (const Match& m : matches) {
    if (m.rule->type.empty()) continue;
    auto it = votes.begin();
    while (it != votes.end() && it->first != m.rule->type) ++it;
    if (it == votes.end()) votes.emplace_back(m.rule->type, m.rule->weight);
    else it->second += m.rule->weight;
  }
  DeviceGuess guess;
  guess.name = Clip(BestName(device, oui_.Vendor(device.mac)));
  int best = 0;
  for (const auto& [type, score] : votes) {
    if (score > best) {
      best = score;
      guess.type = type;
    }
  }
  if (why != nullptr) {
    why->fired.clear();
    for (const Match& m : matches) why->fired.push_back({m.rule, Clip(m.value)});
    why->votes = votes;
  }
  // The other answers come from rules that set no type or the type that won:
  // a printer's rule does not name the maker of what turned out a router.
  Pick maker, model, number;
  std::vector<std::pair<std::string, int>> platforms;
  for (const Match& m : matches) {
    const ClassifyRule& rule = *m.rule;
    if (!rule.type.empty() && rule.type != guess.type) continue;
    auto value = [&](const std::string& v) { return v == kMatchedValue ? Clip(m.value) : v; };
    maker.Offer(value(rule.maker), rule.weight);
    model.Offer(value(rule.model), rule.weight);
    number.Offer(value(rule.number), rule.weight);
    if (!rule.platform.empty()) platforms.emplace_back(value(rule.platform), rule.weight);
  }
  guess.maker = maker.value;
  guess.model = model.value;
  guess.number = number.value;
  guess.platform = ChoosePlatform(platforms);
  return guess;
}

}  // namespace vela
