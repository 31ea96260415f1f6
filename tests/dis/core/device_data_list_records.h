// Test helper: builds the Discovery records a device data list is fed with, a
// list with the household segment set, and libxml2 checks of a rendered document.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dis/base/peer_init.h"
#include "dis/core/device_data_list.h"
#include "dis/mgr/dis_data_all.h"
#include "support/dis_records.h"

namespace ddl_test {

inline TNetAddr Ip(const char* text) {
  TNetAddr addr{};
  EXPECT_TRUE(kex_net_parse_ipaddr(text, static_cast<int32_t>(std::strlen(text)), &addr)) << text;
  return addr;
}

const uint8_t kMacRouter[6] = {0x02, 0x42, 0xac, 0x10, 0x00, 0x01};
const uint8_t kMacNas[6] = {0x02, 0x42, 0xac, 0x10, 0x00, 0x1e};

struct StrDel {
  void operator()(TString* s) const { TString_Delete(s); }
};
using Str = std::unique_ptr<TString, StrDel>;
inline Str S(const std::string& text) { return Str(String_NewSS(text.data(), static_cast<int32_t>(text.size()))); }

struct DataDel {
  void operator()(TDisData* d) const { TDisData_Delete(d); }
};
using Data = std::unique_ptr<TDisData, DataDel>;

struct ListDel {
  void operator()(TDisDeviceDataList* l) const { TDisDeviceDataList_Delete(l); }
};
using List = std::unique_ptr<TDisDeviceDataList, ListDel>;

// A list on 192.168.1.20/255.255.255.0.
inline List NewList(bool format = false) {
  List list(DisDeviceDataList_New());
  EXPECT_NE(list, nullptr);
  TNetAddr local = Ip("192.168.1.20"), mask = Ip("255.255.255.0");
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_SetLocalAddr(list.get(), &local));
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_SetSubnetMask(list.get(), &mask));
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_SetEnableFormat(list.get(), format));
  return list;
}

inline Data Dhcp(const uint8_t* mac, const std::string* host, const std::string& vendor) {
  Str h = host != nullptr ? S(*host) : nullptr, v = S(vendor);
  return Data(DisDhcpData_New(mac, h.get(), v.get()));
}

inline Data Nbns(const char* ip, const std::string& host, const std::string& group) {
  TNetAddr a = Ip(ip);
  Str h = S(host), g = S(group);
  return Data(DisNbnsData_New(&a, h.get(), g.get()));
}

inline Data PortScan(const char* ip, std::initializer_list<std::pair<int32_t, int32_t>> states) {
  TNetAddr a = Ip(ip);
  auto* d = DisPortScanData_New(&a);
  for (const auto& [port, state] : states) {
    TDisPortState s{port, state};
    TDisPortScanData_AddScanState(d, &s);
  }
  return Data(d);
}

inline Data Smb(const uint8_t* mac, const char* ip, const std::string& host, uint8_t major, uint8_t minor,
                uint32_t type) {
  TNetAddr a = Ip(ip);
  Str h = S(host);
  return Data(DisSmbData_New(mac, &a, h.get(), major, minor, type));
}

// Net-SNMP parses the OIDs, so the platform is started once.
inline Data Snmp(const char* ip, std::initializer_list<std::pair<const char*, std::string>> objects) {
  static const bool started = kexInitializePeer();
  EXPECT_TRUE(started);
  TNetAddr a = Ip(ip);
  auto* d = DisSnmpData_New(&a);
  for (const auto& [oid, value] : objects) {
    TSnmpMibInfo info{};
    EXPECT_TRUE(TSnmpMibInfo_Initialize(&info, oid, static_cast<int32_t>(std::strlen(oid)), value.data(),
                                        static_cast<int32_t>(value.size())));
    TDisSnmpData_AddMibInfo(d, &info);
    TSnmpMibInfo_Finalize(&info);
  }
  return Data(d);
}

inline Data Upnp(const char* ip, const std::string& location,
                 std::initializer_list<std::pair<std::string, std::string>> elements) {
  TNetAddr a = Ip(ip);
  Str loc = S(location);
  auto* d = DisUpnpData_New(&a, loc.get());
  for (const auto& [name, value] : elements) {
    Str n = S(name), v = S(value);
    TDisUpnpData_AddElementInfo(d, n.get(), v.get());
  }
  return Data(d);
}

inline Data Http(const char* ip, const std::string* realm,
                 std::initializer_list<std::pair<std::string, std::string>> elements) {
  TNetAddr a = Ip(ip);
  auto* d = DisHttpData_New(&a);
  if (realm != nullptr) {
    Str r = S(*realm);
    TDisHttpData_SetBasicAuthInfo(d, r.get());
  }
  for (const auto& [name, value] : elements) {
    Str n = S(name), v = S(value);
    TDisHttpData_AddElementInfo(d, n.get(), v.get());
  }
  return Data(d);
}

template <typename T, typename New, typename Add>
Data Banner(const char* ip, std::initializer_list<std::string> lines, New make, Add add) {
  TNetAddr a = Ip(ip);
  T* d = make(&a);
  for (const std::string& line : lines) add(d, line.data(), static_cast<int32_t>(line.size()));
  return Data(d);
}
inline Data Telnet(const char* ip, std::initializer_list<std::string> lines) {
  return Banner<TDisTelnetData>(ip, lines, DisTelnetData_New, TDisTelnetData_AddItem);
}
inline Data Ssh(const char* ip, std::initializer_list<std::string> lines) {
  return Banner<TDisSshData>(ip, lines, DisSshData_New, TDisSshData_AddItem);
}
inline Data Ftp(const char* ip, std::initializer_list<std::string> lines) {
  return Banner<TDisFtpData>(ip, lines, DisFtpData_New, TDisFtpData_AddItem);
}

// A DHCP request with its fingerprint: option 55 ("1,3,6,15") and 57 (0: none).
inline Data DhcpPrint(const uint8_t* mac, const std::string& host, const std::string& vendor,
                      const std::string& params, int32_t maxSize) {
  Data d = Dhcp(mac, &host, vendor);
  Str p = S(params);
  EXPECT_EQ(KEX_E_OK, TDisDhcpData_SetFingerprint(static_cast<TDisDhcpData*>(d.get()), p.get(), maxSize));
  return d;
}

using Pairs = std::initializer_list<std::pair<std::string, std::string>>;

// An mDNS record: host name, service types, instances (name, type), TXT pairs.
inline Data Mdns(const char* ip, const std::string& host, std::initializer_list<std::string> types,
                 Pairs instances, Pairs txt) {
  return Data(vela_test::NewMdnsRecord(Ip(ip), host, types, instances, txt));
}

// A WS-Discovery record: its types and metadata fields.
inline Data Wsd(const char* ip, const char* types, Pairs fields) {
  return Data(vela_test::NewWsdRecord(Ip(ip), "urn:uuid:1d6f0a39-2a4e-4c41-9b1a-3f2c6d1e0b7a", types, fields));
}

inline void Put(TDisDeviceDataList* list, const char* ip, const uint8_t* mac, const Data& data) {
  ASSERT_NE(data, nullptr);
  TNetAddr a = Ip(ip);
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_SetEntryData(list, &a, mac, data.get()));
}

// The document, or "" with a failure when the rendering did not succeed.
inline std::string Render(TDisDeviceDataList* list) {
  TString* xml = nullptr;
  const KEX_RESULT result = TDisDeviceDataList_MakeXML(list, &xml);
  EXPECT_EQ(KEX_E_OK, result) << Kex_ErrorCodeName(result);
  if (xml == nullptr) return "";
  std::string text(xml->data, static_cast<size_t>(xml->length));
  TString_Delete(xml);
  return text;
}

struct DocDel {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDel>;

// Parses the document strictly, as the device server does: no recovery, so
// invalid UTF-8 or a forbidden character fails.
inline Doc Parse(const std::string& xml) {
  Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "device-data-list.xml", nullptr,
                        XML_PARSE_NONET));
  EXPECT_NE(doc, nullptr) << "not well-formed:\n" << xml;
  return doc;
}

// Text content of every element named `name`, in document order.
inline std::vector<std::string> Texts(xmlDoc* doc, const char* name) {
  std::vector<std::string> out;
  std::vector<xmlNode*> stack{xmlDocGetRootElement(doc)};
  // Depth-first in document order.
  while (!stack.empty()) {
    xmlNode* node = stack.back();
    stack.pop_back();
    if (node == nullptr) continue;
    if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0) {
      xmlChar* text = xmlNodeGetContent(node);
      out.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
    std::vector<xmlNode*> children;
    for (xmlNode* c = node->children; c != nullptr; c = c->next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Value of attribute `attr` of every element named `name`, in document order.
inline std::vector<std::string> Attrs(xmlDoc* doc, const char* name, const char* attr) {
  std::vector<std::string> out;
  std::vector<xmlNode*> stack{xmlDocGetRootElement(doc)};
  while (!stack.empty()) {
    xmlNode* node = stack.back();
    stack.pop_back();
    if (node == nullptr) continue;
    if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0) {
      xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attr));
      out.emplace_back(value != nullptr ? reinterpret_cast<const char*>(value) : "");
      xmlFree(value);
    }
    std::vector<xmlNode*> children;
    for (xmlNode* c = node->children; c != nullptr; c = c->next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Compares with tests/dis/core/fixtures/<name>; VELA_UPDATE_GOLDEN=1 rewrites it.
inline void ExpectGolden(const std::string& xml, const std::string& name) {
  const std::string path = std::string(VELA_TEST_DATA_DIR) + "/dis/core/fixtures/" + name;
  if (std::getenv("VELA_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << xml;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), xml) << "golden file " << name;
}

}  // namespace ddl_test
