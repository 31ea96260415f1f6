// DeviceList::OnDataNotified: the updates that each kind of Discovery data
// record gives (names with their source, maker and model, the facts announced
// over mDNS, WS-Discovery and DHCP), every text made a record text first; the
// MAC and IP texts of an event.
#include <cctype>
#include <cstring>
#include <arpa/inet.h>
#include <strings.h>

#include "app/device_list.h"
#include "server/device_name_order.h"
#include "app/device_text.h"
#include "app/hex_string_name.h"
#include "dis/base/mac_addr.h"
#include "dis/mgr/dis_data_all.h"

namespace vela {
namespace {

constexpr char kSysDescrOid[] = "1.3.6.1.2.1.1.1.0";

std::string Text(const TString* s) {
  return s == nullptr || s->data == nullptr || s->length <= 0
             ? std::string()
             : DeviceRecordText(std::string_view(s->data, static_cast<size_t>(s->length)));
}

std::string Raw(const TString* s) {
  return s == nullptr || s->data == nullptr || s->length <= 0 ? std::string()
                                                               : std::string(s->data, static_cast<size_t>(s->length));
}

// What the iterations below need to make updates.
struct UpdateContext {
  DeviceList* list;
  DeviceUpdate base;  // MAC and IP of the event
  const CautionLists* cautions;
  DeviceRecordList* records;

  void Apply(const DeviceUpdate& u) const { list->Apply(u, *cautions, *records); }
  DeviceUpdate Named(const std::string& name, NameSource source = NameSource::kNone) const {
    DeviceUpdate u = base;
    u.name = name;
    u.nameSource = source;
    return u;
  }
};

int32_t OnSnmpObject(const TNetAddr*, const uint8_t*, const TSnmpOid* oid, const TString* value, void* context) {
  const auto* ctx = static_cast<const UpdateContext*>(context);
  std::string id = oid != nullptr ? Raw(oid->text) : std::string();
  if (!id.empty() && id[0] == '.') id.erase(0, 1);  // Net-SNMP's numeric form starts with a dot
  std::string name;
  if (id == kSysDescrOid && DecodeHexStringName(Raw(value), &name)) {
    ctx->Apply(ctx->Named(DeviceRecordText(name), NameSource::kUpnp));
  } else {
    ctx->Apply(ctx->Named(kDeviceUnknown));
  }
  return 0;
}

int32_t OnUpnpElement(const TNetAddr*, const uint8_t*, const TString* name, const TString* value, void* context) {
  const auto* ctx = static_cast<const UpdateContext*>(context);
  const std::string element = Raw(name);
  DeviceUpdate u = ctx->base;
  if (strncasecmp(element.c_str(), "friendlyName", 12) == 0) {
    u.name = Text(value);
    u.nameSource = NameSource::kUpnp;
  } else if (element == "manufacturer") {
    u.maker = Text(value);
  } else if (element == "modelName") {
    u.modelName = Text(value);
  } else if (element == "modelNumber") {
    u.modelNumber = Text(value);
  }
  ctx->Apply(u);
  return 0;
}

bool KeyIs(const TString* key, const char* name) {
  return key != nullptr && key->data != nullptr && strcasecmp(Raw(key).c_str(), name) == 0;
}

// The update an mDNS record gives: its best name, its maker and model from
// the TXT keys printers and media devices use, its host and service types.
struct MdnsScan {
  std::string instance;  // first human instance name
  std::string castName;  // TXT "fn"
  std::string maker;     // TXT usb_MFG, else manufacturer
  std::string model;     // TXT usb_MDL, else ty, md, model
  int modelRank = 0;
  int makerRank = 0;
};

int32_t OnMdnsInstance(const TString* name, const TString*, void* context) {
  auto* scan = static_cast<MdnsScan*>(context);
  if (scan->instance.empty()) scan->instance = HumanInstanceName(Text(name));
  return 0;
}

int32_t OnMdnsTxt(const TString* key, const TString* value, void* context) {
  auto* scan = static_cast<MdnsScan*>(context);
  const std::string text = Text(value);
  if (text.empty()) return 0;
  // Earlier in each list: the more exact key.
  static const char* const kMakers[] = {"usb_MFG", "manufacturer"};
  static const char* const kModels[] = {"usb_MDL", "ty", "md", "model"};
  for (int i = 0; i < 2; ++i) {
    const int rank = 2 - i;
    if (KeyIs(key, kMakers[i]) && rank > scan->makerRank) {
      scan->maker = text;
      scan->makerRank = rank;
    }
  }
  for (int i = 0; i < 4; ++i) {
    const int rank = 4 - i;
    if (KeyIs(key, kModels[i]) && rank > scan->modelRank) {
      scan->model = text;
      scan->modelRank = rank;
    }
  }
  if (KeyIs(key, "fn") && scan->castName.empty() && !IsMachineName(text)) scan->castName = text;
  return 0;
}

DeviceUpdate MdnsUpdate(const UpdateContext& ctx, const TDisMdnsData* mdns) {
  MdnsScan scan;
  TDisMdnsData_IterateInstances(mdns, OnMdnsInstance, &scan);
  TDisMdnsData_IterateTxt(mdns, OnMdnsTxt, &scan);
  DeviceUpdate u = ctx.base;
  u.mdnsHost = Text(mdns->hostName);
  const std::string hostLabel = MdnsHostLabel(u.mdnsHost);
  if (!scan.castName.empty()) {
    u.name = scan.castName;
    u.nameSource = NameSource::kMdnsInstance;
  } else if (!scan.instance.empty()) {
    u.name = scan.instance;
    u.nameSource = NameSource::kMdnsInstance;
  } else if (!hostLabel.empty()) {
    u.name = hostLabel;
    u.nameSource = NameSource::kMdnsHost;
  }
  u.maker = scan.maker;
  u.modelName = scan.model;
  for (ListNode* n = TList_First(&mdns->serviceTypes); n != nullptr && u.services.size() < kDeviceServicesMax;
       n = TList_Next(&mdns->serviceTypes, n)) {
    const std::string type = Text(TStringList_GetItem(&mdns->serviceTypes, n));
    if (!type.empty()) u.services.push_back(type);
  }
  return u;
}

// The update a WS-Discovery record gives: the host's computer name (a rank
// above the metadata's FriendlyName), maker, model and the types.
DeviceUpdate WsdUpdate(const UpdateContext& ctx, const TDisWsdData* wsd) {
  DeviceUpdate u = ctx.base;
  u.wsdTypes = Text(wsd->types);
  const std::string computer = WsdComputerName(Text(TDisWsdData_GetField(wsd, "Computer")));
  const std::string friendly = Text(TDisWsdData_GetField(wsd, "FriendlyName"));
  if (!computer.empty()) {
    u.name = computer;
    u.nameSource = NameSource::kComputer;
  } else if (!friendly.empty()) {
    u.name = friendly;
    u.nameSource = NameSource::kWsdFriendly;
  }
  u.maker = Text(TDisWsdData_GetField(wsd, "Manufacturer"));
  u.modelName = Text(TDisWsdData_GetField(wsd, "ModelName"));
  u.modelNumber = Text(TDisWsdData_GetField(wsd, "ModelNumber"));
  return u;
}

}  // namespace

DeviceUpdate EventUpdate(const uint8_t* mac, const TNetAddr* ip) {
  DeviceUpdate u;
  if (mac != nullptr) {
    char text[KEX_MACADDR_TEXT_SIZE];
    MacAddr_WriteText(mac, text);
    u.mac = text;
    for (char& c : u.mac) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  if (ip != nullptr && ip->type == KEX_NETADDR_IPV6) {
    // People read IPv6 addresses in their short form (2001:db8::1), not the
    // library's eight padded groups.
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, ip->address, text, sizeof text) != nullptr) u.ip = text;
  } else if (ip != nullptr) {
    char text[KEX_NETADDR_TEXT_SIZE];
    if (TNetAddr_WriteText(ip, text) > 0) u.ip = text;
  }
  return u;
}

void DeviceList::OnDataNotified(const TDisData* data, const uint8_t* mac, const TNetAddr* ip,
                                const CautionLists& cautions, DeviceRecordList& records) {
  if (data == nullptr) return;
  UpdateContext ctx{this, EventUpdate(mac, ip), &cautions, &records};
  switch (TDisData_Type(data)) {
    case DIS_DATA_TYPE_DHCP: {
      const auto* dhcp = static_cast<const TDisDhcpData*>(data);
      DeviceUpdate u = ctx.Named(Text(dhcp->hostName), NameSource::kDhcp);
      u.ip.clear();  // a DHCP request tells the MAC only
      u.dhcpParams = Text(dhcp->paramRequestList);
      u.dhcpVendorClass = Text(dhcp->vendorClassId);
      ctx.Apply(u);
      break;
    }
    case DIS_DATA_TYPE_SNMP:
      TDisSnmpData_Iterate(static_cast<const TDisSnmpData*>(data), OnSnmpObject, &ctx);
      ctx.Apply(ctx.Named(kDeviceUnknown));
      break;
    case DIS_DATA_TYPE_SMB:
      ctx.Apply(ctx.Named(Text(static_cast<const TDisSmbData*>(data)->hostName), NameSource::kComputer));
      break;
    case DIS_DATA_TYPE_UPNP:
      TDisUpnpData_Iterate(static_cast<const TDisUpnpData*>(data), OnUpnpElement, &ctx);
      ctx.Apply(ctx.Named(kDeviceUnknown));
      break;
    case DIS_DATA_TYPE_NBNS:
      ctx.Apply(ctx.Named(Text(static_cast<const TDisNbnsData*>(data)->hostName), NameSource::kComputer));
      break;
    case DIS_DATA_TYPE_MDNS:
      ctx.Apply(MdnsUpdate(ctx, static_cast<const TDisMdnsData*>(data)));
      break;
    case DIS_DATA_TYPE_WSD:
      ctx.Apply(WsdUpdate(ctx, static_cast<const TDisWsdData*>(data)));
      break;
    case DIS_DATA_TYPE_PORTSCAN:
      ctx.Apply(ctx.Named(kDeviceUnknown));
      break;
    default:
      break;
  }
}

}  // namespace vela
