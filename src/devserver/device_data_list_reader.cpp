// ReadDeviceDataList: walks the document's "entries" with tinyxml2 and fills one
// DeviceFacts per entry; unknown elements are skipped, bad numbers ignored. The
// mdns and wsd elements and DHCP options 55 and 57 (version 2, the root's
// "version" attribute) are read where a survey sends them; version-1 documents
// (no attribute) simply have none and are classified on the rest.
#include "devserver/device_data_list_reader.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vela {

namespace {

using tinyxml2::XMLElement;

std::string Text(const XMLElement* e) {
  const char* t = e != nullptr ? e->GetText() : nullptr;
  return t != nullptr ? std::string(t) : std::string();
}

std::string Attr(const XMLElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v != nullptr ? std::string(v) : std::string();
}

// A decimal number within [lo, hi]; false for anything else.
bool ParseNumber(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty() || text.size() > 20) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Every child element named NAME of PARENT (null-safe).
template <typename F>
void Each(const XMLElement* parent, const char* name, F f) {
  if (parent == nullptr) return;
  for (const XMLElement* e = parent->FirstChildElement(name); e != nullptr; e = e->NextSiblingElement(name)) f(e);
}

// Option 55's codes as "1,3,6,15" (commas, blanks or both between them in the
// document); empty when a code is not a number from 0 to 255.
std::string ParamList(const std::string& text) {
  std::string out, code;
  auto flush = [&]() {
    long long v = 0;
    if (code.empty()) return true;
    if (!ParseNumber(code, 0, 255, &v) || out.size() >= 255 * 4) return false;  // one option: 255 codes at most
    out += (out.empty() ? "" : ",") + std::to_string(v);
    code.clear();
    return true;
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n') {
      if (!flush()) return {};
    } else if (code.size() < 4) {
      code += c;
    } else {
      return {};
    }
  }
  return flush() ? out : std::string();
}

void ReadDhcp(const XMLElement* dhcp, DeviceFacts* d) {
  d->hasDhcp = true;
  Each(dhcp, "options", [&](const XMLElement* options) {
    Each(options, "option", [&](const XMLElement* option) {
      const std::string number = Attr(option, "number");
      if (number == "12") d->dhcpHostName = Text(option);
      if (number == "60") d->dhcpVendorClass = Text(option);
      if (number == "55") d->dhcpParamList = ParamList(Text(option));
      long long size = 0;
      if (number == "57" && ParseNumber(Text(option), 576, 65535, &size)) d->dhcpMaxSize = std::to_string(size);
    });
  });
}

void ReadNbns(const XMLElement* nbns, DeviceFacts* d) {
  d->nbnsName = Text(nbns->FirstChildElement("hostname"));
  d->nbnsWorkgroup = Text(nbns->FirstChildElement("workgroup"));
}

void ReadPorts(const XMLElement* scan, DeviceFacts* d) {
  Each(scan, "unbinded_ports", [&](const XMLElement* ports) {
    Each(ports, "port", [&](const XMLElement* port) {
      long long v = 0;
      if (ParseNumber(Text(port), 1, 65535, &v)) d->openPorts.push_back(static_cast<int>(v));
    });
  });
}

void ReadSmb(const XMLElement* smb, DeviceFacts* d) {
  d->hasSmb = true;
  d->smbName = Text(smb->FirstChildElement("hostname"));
  const XMLElement* platform = smb->FirstChildElement("platform");
  if (platform == nullptr) return;
  long long v = 0;
  if (ParseNumber(Text(platform->FirstChildElement("majorver")), 0, 255, &v)) d->smbMajor = static_cast<int>(v);
  if (ParseNumber(Text(platform->FirstChildElement("minorver")), 0, 255, &v)) d->smbMinor = static_cast<int>(v);
  // Written as a signed 32-bit number; kept as its bit pattern.
  if (ParseNumber(Text(platform->FirstChildElement("servertype")), INT32_MIN, UINT32_MAX, &v)) {
    d->smbServerType = static_cast<uint32_t>(v);
  }
}

// "<container><list type="array"><item attr="...">text</item>..." pairs.
void ReadNamed(const XMLElement* container, const char* list, const char* item, const char* attr,
               std::vector<NamedText>* out) {
  Each(container, list, [&](const XMLElement* l) {
    Each(l, item, [&](const XMLElement* e) { out->emplace_back(Attr(e, attr), Text(e)); });
  });
}

void ReadSnmp(const XMLElement* snmp, DeviceFacts* d) {
  ReadNamed(snmp, "objects", "object", "oid", &d->snmp);
  for (NamedText& object : d->snmp) {
    if (!object.first.empty() && object.first[0] == '.') object.first.erase(0, 1);
  }
}

void ReadBanners(const XMLElement* node, std::vector<std::string>* out) {
  Each(node, "banners", [&](const XMLElement* banners) {
    Each(banners, "banner", [&](const XMLElement* b) { out->push_back(Text(b)); });
  });
}

void ReadHttp(const XMLElement* http, DeviceFacts* d) {
  Each(http, "headers", [&](const XMLElement* headers) {
    Each(headers, "header", [&](const XMLElement* h) {
      if (Attr(h, "name") == "WWW-Authenticate") d->httpRealm = Text(h);
    });
  });
  ReadNamed(http, "bodies", "body", "name", &d->http);
}

// mDNS/DNS-SD, as a survey writes it from version 2 on: <mdns><hostname>NAME.local
// </hostname><services type="array"><service type="_ipp._tcp" name="INSTANCE"/>
// ...</services><txts type="array"><txt key="ty">VALUE</txt>...</txts></mdns>.
// TXT pairs inside a "service" are read as well (recorded documents hold them so).
void ReadMdns(const XMLElement* mdns, DeviceFacts* d) {
  d->mdnsHost = Text(mdns->FirstChildElement("hostname"));
  auto readTxt = [&](const XMLElement* txt) {
    if (d->mdnsTxt.size() < kMaxObjectsPerDevice) d->mdnsTxt.emplace_back(Attr(txt, "key"), Text(txt));
  };
  Each(mdns, "services", [&](const XMLElement* services) {
    Each(services, "service", [&](const XMLElement* service) {
      if (d->mdnsServices.size() >= kMaxObjectsPerDevice) return;
      const std::string type = Attr(service, "type");
      const std::string name = Attr(service, "name");
      if (!type.empty()) d->mdnsServices.push_back(type);
      if (!name.empty()) d->mdnsNames.push_back(name);
      Each(service, "txt", readTxt);
    });
  });
  Each(mdns, "txts", [&](const XMLElement* txts) { Each(txts, "txt", readTxt); });
}

// WS-Discovery: <wsd><types>wsdp:Device pub:Computer</types><elements
// type="array"><element name="FriendlyName">VALUE</element>...</elements></wsd>.
void ReadWsd(const XMLElement* wsd, DeviceFacts* d) {
  Each(wsd, "types", [&](const XMLElement* types) {
    std::istringstream words(Text(types));
    std::string type;
    while (words >> type && d->wsdTypes.size() < kMaxObjectsPerDevice) d->wsdTypes.push_back(type);
  });
  ReadNamed(wsd, "elements", "element", "name", &d->wsd);
}

DeviceFacts ReadEntry(const XMLElement* entry) {
  DeviceFacts d;
  d.ip = Attr(entry, "ip");
  d.mac = Attr(entry, "mac");
  for (const XMLElement* c = entry->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
    const char* n = c->Name();
    if (std::strcmp(n, "dhcp") == 0) ReadDhcp(c, &d);
    else if (std::strcmp(n, "nbns") == 0) ReadNbns(c, &d);
    else if (std::strcmp(n, "portscan") == 0) ReadPorts(c, &d);
    else if (std::strcmp(n, "smb") == 0) ReadSmb(c, &d);
    else if (std::strcmp(n, "snmp") == 0) ReadSnmp(c, &d);
    else if (std::strcmp(n, "upnp") == 0) ReadNamed(c, "elements", "element", "name", &d.upnp);
    else if (std::strcmp(n, "telnet") == 0) ReadBanners(c, &d.telnetBanners);
    else if (std::strcmp(n, "ssh") == 0) ReadBanners(c, &d.sshBanners);
    else if (std::strcmp(n, "ftp") == 0) d.ftpBanner = Text(c->FirstChildElement("banner"));
    else if (std::strcmp(n, "http") == 0) ReadHttp(c, &d);
    else if (std::strcmp(n, "mdns") == 0) ReadMdns(c, &d);
    else if (std::strcmp(n, "wsd") == 0) ReadWsd(c, &d);
  }
  return d;
}

}  // namespace

ReadResult ReadDeviceDataList(const char* text, size_t length, size_t maxDevices, std::vector<DeviceFacts>* devices) {
  devices->clear();
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (text == nullptr || doc.Parse(text, length) != tinyxml2::XML_SUCCESS) {
    return {ReadStatus::kNotXml, "not XML"};
  }
  const XMLElement* root = doc.RootElement();
  if (root == nullptr || std::strcmp(root->Name(), "device-data-list") != 0) {
    return {ReadStatus::kNotDeviceDataList, "not a device-data-list document"};
  }
  size_t count = 0;
  ReadResult result;
  long long version = 1;
  if (ParseNumber(Attr(root, "version"), 1, INT32_MAX, &version)) result.version = static_cast<int>(version);
  Each(root, "entries", [&](const XMLElement* entries) {
    Each(entries, "entry", [&](const XMLElement* entry) {
      if (result.status != ReadStatus::kOk) return;
      if (++count > maxDevices) {
        result = {ReadStatus::kTooManyDevices, "more than " + std::to_string(maxDevices) + " devices"};
        return;
      }
      // The answer is matched by MAC: an entry without one cannot be answered.
      if (entry->Attribute("mac") != nullptr) devices->push_back(ReadEntry(entry));
    });
  });
  if (result.status != ReadStatus::kOk) devices->clear();
  return result;
}

}  // namespace vela
