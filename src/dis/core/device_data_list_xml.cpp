// The device-data-list document: "nwinfo" with the segment, then one "entry" per
// changed device with one child per kind of data it holds, built with libxml2's
// tree interface. Device texts go in as text nodes (libxml2 escapes them on
// output), after conversion to XML-safe UTF-8. The root's "version" tells the
// reader which children to expect (see DIS_DEVICE_DATA_LIST_VERSION).
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>

#include "dis/base/kex_log.h"
#include "dis/base/mac_addr.h"
#include "dis/base/net_util.h"
#include "dis/core/device_data_list.h"
#include "dis/core/device_data_list_text.h"
#include "dis/mgr/dis_data_all.h"

namespace {

constexpr const char* kEntryFn = "TDisDeviceDataList_MakeEntry";

using Entry = TDisDeviceDataListMapEntry;

struct StringDeleter {
  TString* s;
  ~StringDeleter() {
    if (s != nullptr) TString_Delete(s);
  }
};

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// A child element without content; null (logged) on failure.
xmlNodePtr NewChild(xmlNodePtr parent, const char* name) {
  xmlNodePtr node = xmlNewChild(parent, nullptr, X(name), nullptr);
  if (node == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, kEntryFn, "xmlNewChild(%s::%s)", reinterpret_cast<const char*>(parent->name), name);
  }
  return node;
}

bool SetProp(xmlNodePtr node, const char* name, const char* value) {
  if (xmlNewProp(node, X(name), X(value)) != nullptr) return true;
  KEX_LOG(KEX_LOG_ERROR, kEntryFn, "xmlNewProp(%s::%s)", reinterpret_cast<const char*>(node->name), name);
  return false;
}

bool SetIntProp(xmlNodePtr node, const char* name, int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return SetProp(node, name, text);
}

// A child element holding `text` (XML-safe UTF-8) as a text node, which libxml2
// escapes on output: "&" and "<" in a device name stay what they are.
xmlNodePtr NewTextChild(xmlNodePtr parent, const char* name, const TString* text) {
  xmlNodePtr node = NewChild(parent, name);
  if (node == nullptr || text == nullptr || text->length == 0) return node;
  xmlNodePtr content = xmlNewDocTextLen(parent->doc, X(text->data), text->length);
  if (content == nullptr || xmlAddChild(node, content) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, kEntryFn, "xmlNewDocTextLen(%s)", name);
    if (content != nullptr) xmlFreeNode(content);
    return nullptr;
  }
  return node;
}

xmlNodePtr NewIntChild(xmlNodePtr parent, const char* name, int64_t value) {
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  TString str{text, n};
  return NewTextChild(parent, name, &str);
}

// An "array" container: <name type="array">.
xmlNodePtr NewArray(xmlNodePtr parent, const char* name) {
  xmlNodePtr node = NewChild(parent, name);
  if (node != nullptr && !SetProp(node, "type", "array")) return nullptr;
  return node;
}

// Converted device text; null (logged) when it cannot be converted.
TString* Converted(TDisDeviceDataList* self, const TString* text) {
  TString* out = DisDeviceDataList_NewConvertedText(self, text);
  if (out == nullptr) KEX_LOG(KEX_LOG_ERROR, kEntryFn, "TDisDeviceDataList_MakeUTF8String1");
  return out;
}

TString* Received(TDisDeviceDataList* self, const TString* text) {
  TString* out = DisDeviceDataList_NewReceivedText(self, text);
  if (out == nullptr) KEX_LOG(KEX_LOG_ERROR, kEntryFn, "DisDeviceDataList_NewReceivedText");
  return out;
}

// A child holding converted text, with an optional attribute; false stops the caller.
bool AddConverted(TDisDeviceDataList* self, xmlNodePtr parent, const char* name, const TString* text,
                  const char* attr = nullptr, const char* attrValue = nullptr) {
  StringDeleter utf8{Converted(self, text)};
  if (utf8.s == nullptr) return false;
  xmlNodePtr node = NewTextChild(parent, name, utf8.s);
  if (node == nullptr) return false;
  return attr == nullptr || SetProp(node, attr, attrValue);
}

// A child holding text as received, with an attribute whose value came from the device too.
bool AddReceived(TDisDeviceDataList* self, xmlNodePtr parent, const char* name, const TString* text,
                 const char* attr, const TString* attrValue) {
  StringDeleter value{Received(self, text)};
  StringDeleter attrText{Received(self, attrValue)};
  if (value.s == nullptr || attrText.s == nullptr) return false;
  xmlNodePtr node = NewTextChild(parent, name, value.s);
  return node != nullptr && SetProp(node, attr, attrText.s->data);
}

void MakeDhcp(TDisDeviceDataList* self, xmlNodePtr entry, const TDisDhcpData* dhcp) {
  xmlNodePtr node = NewChild(entry, "dhcp");
  xmlNodePtr options = node != nullptr ? NewArray(node, "options") : nullptr;
  if (options == nullptr) return;
  if (!AddConverted(self, options, "option", dhcp->hostName, "number", "12")) return;
  if (!AddConverted(self, options, "option", dhcp->vendorClassId, "number", "60")) return;
  // The client's fingerprint, when its request carried one: option 55 as
  // "1,3,6,15" in the client's order, option 57 in decimal.
  const TString* params = dhcp->paramRequestList;
  if (params != nullptr && params->length > 0) {
    StringDeleter text{Received(self, params)};
    xmlNodePtr option = text.s != nullptr ? NewTextChild(options, "option", text.s) : nullptr;
    if (option == nullptr || !SetProp(option, "number", "55")) return;
  }
  if (dhcp->maxMessageSize > 0) {
    xmlNodePtr option = NewIntChild(options, "option", dhcp->maxMessageSize);
    if (option != nullptr) SetProp(option, "number", "57");
  }
}

void MakeNbns(TDisDeviceDataList* self, xmlNodePtr entry, const TDisNbnsData* nbns) {
  xmlNodePtr node = NewChild(entry, "nbns");
  if (node == nullptr) return;
  if (!AddConverted(self, node, "hostname", nbns->hostName)) return;
  AddConverted(self, node, "workgroup", nbns->workGroup);
}

void MakePortScan(xmlNodePtr entry, const TDisPortScanData* scan) {
  bool anyOpen = false;
  for (ListNode* n = TList_First(&scan->states); n != nullptr && !anyOpen; n = TList_Next(&scan->states, n)) {
    anyOpen = TGenericList_Item<TDisPortState>(n)->state == DIS_PORT_STATE_OPEN;
  }
  if (!anyOpen) return;
  xmlNodePtr node = NewChild(entry, "portscan");
  xmlNodePtr ports = node != nullptr ? NewArray(node, "unbinded_ports") : nullptr;
  if (ports == nullptr) return;
  for (ListNode* n = TList_First(&scan->states); n != nullptr; n = TList_Next(&scan->states, n)) {
    const TDisPortState* state = TGenericList_Item<TDisPortState>(n);
    if (state->state != DIS_PORT_STATE_OPEN) continue;
    if (NewIntChild(ports, "port", state->port) == nullptr) return;
  }
}

void MakeSmb(TDisDeviceDataList* self, xmlNodePtr entry, const TDisSmbData* smb) {
  xmlNodePtr node = NewChild(entry, "smb");
  if (node == nullptr || !AddConverted(self, node, "hostname", smb->hostName)) return;
  xmlNodePtr platform = NewChild(node, "platform");
  if (platform == nullptr || NewIntChild(platform, "majorver", smb->osMajorVer) == nullptr ||
      NewIntChild(platform, "minorver", smb->osMinorVer) == nullptr) {
    return;
  }
  NewIntChild(platform, "servertype", static_cast<int32_t>(smb->serverType));
}

void MakeSnmp(TDisDeviceDataList* self, xmlNodePtr entry, const TDisSnmpData* snmp) {
  const TSnmpMibInfoList* infos = &snmp->mibInfos;
  bool any = false;
  for (ListNode* n = TList_First(infos); n != nullptr && !any; n = TList_Next(infos, n)) {
    any = TGenericList_Item<TSnmpMibInfo>(n)->value != nullptr;
  }
  if (!any) return;
  xmlNodePtr node = NewChild(entry, "snmp");
  xmlNodePtr objects = node != nullptr ? NewArray(node, "objects") : nullptr;
  if (objects == nullptr) return;
  for (ListNode* n = TList_First(infos); n != nullptr; n = TList_Next(infos, n)) {
    const TSnmpMibInfo* info = TGenericList_Item<TSnmpMibInfo>(n);
    if (info->value == nullptr) continue;
    if (!AddReceived(self, objects, "object", info->value, "oid", info->oid.text)) return;
  }
}

void MakeUpnp(TDisDeviceDataList* self, xmlNodePtr entry, const TList* records) {
  bool any = false;
  for (ListNode* r = TList_First(records); r != nullptr && !any; r = TList_Next(records, r)) {
    const TGenericList* elements = &static_cast<const TDisUpnpData*>(r->item)->elements;
    for (ListNode* n = TList_First(elements); n != nullptr && !any; n = TList_Next(elements, n)) {
      any = TGenericList_Item<TDisUpnpElement>(n)->value != nullptr;
    }
  }
  if (!any) return;
  xmlNodePtr node = NewChild(entry, "upnp");
  xmlNodePtr list = node != nullptr ? NewArray(node, "elements") : nullptr;
  if (list == nullptr) return;
  for (ListNode* r = TList_First(records); r != nullptr; r = TList_Next(records, r)) {
    const TGenericList* elements = &static_cast<const TDisUpnpData*>(r->item)->elements;
    for (ListNode* n = TList_First(elements); n != nullptr; n = TList_Next(elements, n)) {
      const TDisUpnpElement* element = TGenericList_Item<TDisUpnpElement>(n);
      if (element->value == nullptr) continue;
      if (!AddReceived(self, list, "element", element->value, "name", element->name)) return;
    }
  }
}

// "telnet" / "ssh" -> "banners" -> one converted "banner" per line.
void MakeBannerLines(TDisDeviceDataList* self, xmlNodePtr entry, const char* name, const TStringList* lines) {
  if (lines->count == 0) return;
  xmlNodePtr node = NewChild(entry, name);
  xmlNodePtr banners = node != nullptr ? NewChild(node, "banners") : nullptr;
  if (banners == nullptr) return;
  for (ListNode* n = TList_First(lines); n != nullptr; n = TList_Next(lines, n)) {
    if (!AddConverted(self, banners, "banner", TStringList_GetItem(lines, n))) return;
  }
}

void MakeFtp(TDisDeviceDataList* self, xmlNodePtr entry, const TDisFtpData* ftp) {
  const TString* banner = TDisFtpData_GetData(ftp);
  if (banner == nullptr) return;
  xmlNodePtr node = NewChild(entry, "ftp");
  if (node != nullptr) AddConverted(self, node, "banner", banner);
}

void MakeHttp(TDisDeviceDataList* self, xmlNodePtr entry, const TDisHttpData* http) {
  xmlNodePtr node = nullptr;
  if (http->hasBasicAuth != 0 && http->realm != nullptr) {
    node = NewChild(entry, "http");
    xmlNodePtr headers = node != nullptr ? NewArray(node, "headers") : nullptr;
    if (headers == nullptr) return;
    StringDeleter realm{Received(self, http->realm)};
    if (realm.s == nullptr) return;
    xmlNodePtr header = NewTextChild(headers, "header", realm.s);
    if (header == nullptr || !SetProp(header, "name", "WWW-Authenticate")) return;
  }
  if (http->elements.count == 0) return;
  if (node == nullptr && (node = NewChild(entry, "http")) == nullptr) return;
  xmlNodePtr bodies = NewArray(node, "bodies");
  if (bodies == nullptr) return;
  for (ListNode* n = TList_First(&http->elements); n != nullptr; n = TList_Next(&http->elements, n)) {
    const TDisHtmlElement* element = TGenericList_Item<TDisHtmlElement>(n);
    if (element->fValue == nullptr) continue;
    StringDeleter name{Received(self, element->fName)};
    if (name.s == nullptr || !AddConverted(self, bodies, "body", element->fValue, "name", name.s->data)) return;
  }
}

// Sets attribute NAME to a device's text (XML-safe); false stops the caller.
bool SetReceivedProp(TDisDeviceDataList* self, xmlNodePtr node, const char* name, const TString* value) {
  StringDeleter text{Received(self, value)};
  return text.s != nullptr && SetProp(node, name, text.s->data);
}

struct MdnsWriter {
  TDisDeviceDataList* self;
  xmlNodePtr parent;
  bool ok = true;
};

// One "service" per instance: its type and its human name.
int32_t AddMdnsInstance(const TString* name, const TString* type, void* context) {
  auto* w = static_cast<MdnsWriter*>(context);
  xmlNodePtr service = NewChild(w->parent, "service");
  w->ok = service != nullptr && SetReceivedProp(w->self, service, "type", type) &&
          SetReceivedProp(w->self, service, "name", name);
  return w->ok ? 0 : 1;
}

int32_t AddMdnsTxt(const TString* key, const TString* value, void* context) {
  auto* w = static_cast<MdnsWriter*>(context);
  w->ok = AddReceived(w->self, w->parent, "txt", value, "key", key);
  return w->ok ? 0 : 1;
}

// True when TYPE is the type of one of the record's instances.
int32_t IsInstanceType(const TString*, const TString* type, void* context) {
  const TString* wanted = static_cast<const TString*>(context);
  return type != nullptr && type->length == wanted->length &&
         std::memcmp(type->data, wanted->data, static_cast<size_t>(wanted->length)) == 0;
}

// "mdns" -> "hostname", "services" (one "service" with "type" and "name" per
// instance, then one with "type" alone per service type without instance),
// "txts" (one "txt" with "key" per TXT pair). Texts as received (DNS is UTF-8).
void MakeMdns(TDisDeviceDataList* self, xmlNodePtr entry, const TDisMdnsData* mdns) {
  const bool hasHost = mdns->hostName != nullptr && mdns->hostName->length > 0;
  if (!hasHost && mdns->serviceTypes.count == 0 && mdns->instances.count == 0 && mdns->txt.count == 0) return;
  xmlNodePtr node = NewChild(entry, "mdns");
  if (node == nullptr) return;
  if (hasHost) {
    StringDeleter host{Received(self, mdns->hostName)};
    if (host.s == nullptr || NewTextChild(node, "hostname", host.s) == nullptr) return;
  }
  if (mdns->serviceTypes.count > 0 || mdns->instances.count > 0) {
    MdnsWriter w{self, NewArray(node, "services")};
    if (w.parent == nullptr) return;
    TDisMdnsData_IterateInstances(mdns, AddMdnsInstance, &w);
    if (!w.ok) return;
    for (ListNode* n = TList_First(&mdns->serviceTypes); n != nullptr; n = TList_Next(&mdns->serviceTypes, n)) {
      const TString* type = TStringList_GetItem(&mdns->serviceTypes, n);
      if (TDisMdnsData_IterateInstances(mdns, IsInstanceType, const_cast<TString*>(type)) != 0) continue;
      xmlNodePtr service = NewChild(w.parent, "service");
      if (service == nullptr || !SetReceivedProp(self, service, "type", type)) return;
    }
  }
  if (mdns->txt.count > 0) {
    MdnsWriter w{self, NewArray(node, "txts")};
    if (w.parent != nullptr) TDisMdnsData_IterateTxt(mdns, AddMdnsTxt, &w);
  }
}

int32_t AddWsdField(const TString* name, const TString* value, void* context) {
  auto* w = static_cast<MdnsWriter*>(context);
  w->ok = AddReceived(w->self, w->parent, "element", value, "name", name);
  return w->ok ? 0 : 1;
}

// "wsd" -> "types" (the space-separated QNames), "elements" (one "element"
// with "name" per metadata field). Texts as received.
void MakeWsd(TDisDeviceDataList* self, xmlNodePtr entry, const TDisWsdData* wsd) {
  const bool hasTypes = wsd->types != nullptr && wsd->types->length > 0;
  if (!hasTypes && wsd->fields.count == 0) return;
  xmlNodePtr node = NewChild(entry, "wsd");
  if (node == nullptr) return;
  if (hasTypes) {
    StringDeleter types{Received(self, wsd->types)};
    if (types.s == nullptr || NewTextChild(node, "types", types.s) == nullptr) return;
  }
  if (wsd->fields.count > 0) {
    MdnsWriter w{self, NewArray(node, "elements")};
    if (w.parent != nullptr) TDisWsdData_IterateFields(wsd, AddWsdField, &w);
  }
}

template <typename T>
const T* Slot(const Entry* entry, int32_t type) {
  return static_cast<const T*>(TDisDeviceDataListMapEntry_GetData(entry, type));
}

// The "entry" element of one device under `entries`; false when the element
// itself (with its "ip" and "mac") could not be made, nothing being left behind.
bool MakeEntry(TDisDeviceDataList* self, xmlNodePtr entries, const Entry* entry) {
  char ip[KEX_NETADDR_TEXT_SIZE];
  char mac[KEX_MACADDR_TEXT_SIZE];
  if (TNetAddr_WriteText(&entry->ip, ip) < 0) {
    KEX_LOG(KEX_LOG_ERROR, kEntryFn, "TNetAddr_WriteText");
    return false;
  }
  MacAddr_WriteText(entry->mac, mac);
  xmlNodePtr node = NewChild(entries, "entry");
  if (node == nullptr) return false;
  if (!SetProp(node, "ip", ip) || !SetProp(node, "mac", mac)) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    return false;
  }
  if (auto* dhcp = Slot<TDisDhcpData>(entry, DIS_DATA_TYPE_DHCP)) MakeDhcp(self, node, dhcp);
  if (auto* nbns = Slot<TDisNbnsData>(entry, DIS_DATA_TYPE_NBNS)) MakeNbns(self, node, nbns);
  if (auto* scan = Slot<TDisPortScanData>(entry, DIS_DATA_TYPE_PORTSCAN)) MakePortScan(node, scan);
  if (auto* smb = Slot<TDisSmbData>(entry, DIS_DATA_TYPE_SMB)) MakeSmb(self, node, smb);
  if (auto* snmp = Slot<TDisSnmpData>(entry, DIS_DATA_TYPE_SNMP)) MakeSnmp(self, node, snmp);
  MakeUpnp(self, node, &entry->upnpList);
  if (auto* telnet = Slot<TDisTelnetData>(entry, DIS_DATA_TYPE_TELNET)) {
    MakeBannerLines(self, node, "telnet", TDisTelnetData_GetBannerList(telnet));
  }
  if (auto* ssh = Slot<TDisSshData>(entry, DIS_DATA_TYPE_SSH)) {
    MakeBannerLines(self, node, "ssh", TDisSshData_GetBannerList(ssh));
  }
  if (auto* ftp = Slot<TDisFtpData>(entry, DIS_DATA_TYPE_FTP)) MakeFtp(self, node, ftp);
  if (auto* http = Slot<TDisHttpData>(entry, DIS_DATA_TYPE_HTTP)) MakeHttp(self, node, http);
  // Version 2: what the device announces over mDNS/DNS-SD and WS-Discovery.
  if (auto* mdns = Slot<TDisMdnsData>(entry, DIS_DATA_TYPE_MDNS)) MakeMdns(self, node, mdns);
  if (auto* wsd = Slot<TDisWsdData>(entry, DIS_DATA_TYPE_WSD)) MakeWsd(self, node, wsd);
  return true;
}

// "nwinfo" with the network address and prefix length of the local segment.
KEX_RESULT MakeNwInfo(const TDisDeviceDataList* self, xmlNodePtr root) {
  TNetAddr network{};
  if (DisNetUtil_MakeNetworkAddr0(self->localAddr, self->subnetMask, &network) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeXMLDocument", "DisNetUtil_MakeNetworkAddr0");
    return KEX_E_GENERIC;
  }
  int32_t prefix = 0;
  const KEX_RESULT result = DisNetUtil_MakeNetworkAddrPrefix0(self->subnetMask, &prefix);
  if (result != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeXMLDocument", "DisNetUtil_MakeNetworkAddrPrefix0");
    return result;
  }
  char text[KEX_NETADDR_TEXT_SIZE];
  TNetAddr_WriteText(&network, text);
  xmlNodePtr node = NewChild(root, "nwinfo");
  if (node == nullptr || !SetProp(node, "nwaddr", text) || !SetIntProp(node, "prefix", prefix)) return KEX_E_NOMEM;
  return KEX_E_OK;
}

// Builds the document of every changed entry and marks them `rendered`.
// KEX_E_NOTFOUND when nothing changed; *out is null on any failure.
KEX_RESULT MakeXMLDocument(TDisDeviceDataList* self, xmlDocPtr* out) {
  *out = nullptr;
  xmlDocPtr doc = xmlNewDoc(X("1.0"));
  xmlNodePtr root = doc != nullptr ? xmlNewDocNode(doc, nullptr, X("device-data-list"), nullptr) : nullptr;
  if (root == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeXMLDocument", "xmlNewDoc");
    if (doc != nullptr) xmlFreeDoc(doc);
    return KEX_E_NOMEM;
  }
  xmlDocSetRootElement(doc, root);
  if (!SetIntProp(root, "version", DIS_DEVICE_DATA_LIST_VERSION)) {
    xmlFreeDoc(doc);
    return KEX_E_NOMEM;
  }
  KEX_RESULT result = MakeNwInfo(self, root);
  xmlNodePtr entries = result == KEX_E_OK ? NewChild(root, "entries") : nullptr;
  if (entries == nullptr) {
    xmlFreeDoc(doc);
    return result != KEX_E_OK ? result : KEX_E_NOMEM;
  }
  int32_t rendered = 0;
  int32_t failed = 0;
  for (Entry* e = TDisDeviceDataListMap_Next(&self->map, nullptr); e != nullptr;
       e = TDisDeviceDataListMap_Next(&self->map, e)) {
    if (!e->changed) continue;
    // A failed entry stays changed and goes out with the next document.
    e->rendered = MakeEntry(self, entries, e);
    if (e->rendered) {
      ++rendered;
    } else {
      ++failed;
    }
  }
  if (rendered == 0) {
    xmlFreeDoc(doc);
    return failed > 0 ? KEX_E_GENERIC : KEX_E_NOTFOUND;
  }
  *out = doc;
  return KEX_E_OK;
}

// Clears the `rendered` marks; entries that went out also lose `changed`.
void FinishRendering(TDisDeviceDataList* self, bool delivered) {
  for (Entry* e = TDisDeviceDataListMap_Next(&self->map, nullptr); e != nullptr;
       e = TDisDeviceDataListMap_Next(&self->map, e)) {
    if (e->rendered && delivered) e->changed = false;
    e->rendered = false;
  }
}

}  // namespace

KEX_RESULT TDisDeviceDataList_MakeXML(TDisDeviceDataList* self, TString** xml) {
  if (self == nullptr || xml == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_MakeXML", "invalid argument.");
    return KEX_E_INVAL;
  }
  *xml = nullptr;
  if (self->localAddr == nullptr || self->subnetMask == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisDeviceDataList_MakeXML", "address info is not set.");
    return KEX_E_INVAL;
  }
  xmlDocPtr doc = nullptr;
  KEX_RESULT result = MakeXMLDocument(self, &doc);
  if (result != KEX_E_OK) {
    FinishRendering(self, false);
    return result;
  }
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, "UTF-8", self->enableFormat ? 1 : 0);
  xmlFreeDoc(doc);
  if (bytes == nullptr || size <= 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeXML", "xmlDocDumpFormatMemoryEnc");
    if (bytes != nullptr) xmlFree(bytes);
    FinishRendering(self, false);
    return KEX_E_GENERIC;
  }
  TString* out = String_NewSS(reinterpret_cast<const char*>(bytes), size);
  xmlFree(bytes);
  if (out == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDeviceDataList_MakeXML", "String_NewSS");
    FinishRendering(self, false);
    return KEX_E_NOMEM;
  }
  FinishRendering(self, true);
  *xml = out;
  return KEX_E_OK;
}
