// DeviceList::OnDataNotified: the updates that each kind of Discovery data
// record gives (names, maker and model), every text made a record text first;
// the MAC and IP texts of an event.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "app/device_list.h"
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
  DeviceUpdate Named(const std::string& name, bool trusted = false) const {
    DeviceUpdate u = base;
    u.name = name;
    u.trusted = trusted;
    return u;
  }
};

int32_t OnSnmpObject(const TNetAddr*, const uint8_t*, const TSnmpOid* oid, const TString* value, void* context) {
  const auto* ctx = static_cast<const UpdateContext*>(context);
  std::string id = oid != nullptr ? Raw(oid->text) : std::string();
  if (!id.empty() && id[0] == '.') id.erase(0, 1);  // Net-SNMP's numeric form starts with a dot
  std::string name;
  if (id == kSysDescrOid && DecodeHexStringName(Raw(value), &name)) {
    ctx->Apply(ctx->Named(DeviceRecordText(name), true));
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
    u.trusted = true;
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

}  // namespace

DeviceUpdate EventUpdate(const uint8_t* mac, const TNetAddr* ip) {
  DeviceUpdate u;
  if (mac != nullptr) {
    char text[KEX_MACADDR_TEXT_SIZE];
    MacAddr_WriteText(mac, text);
    u.mac = text;
    for (char& c : u.mac) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  if (ip != nullptr) {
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
      DeviceUpdate u = ctx.Named(Text(static_cast<const TDisDhcpData*>(data)->hostName));
      u.ip.clear();  // a DHCP request tells the MAC only
      ctx.Apply(u);
      break;
    }
    case DIS_DATA_TYPE_SNMP:
      TDisSnmpData_Iterate(static_cast<const TDisSnmpData*>(data), OnSnmpObject, &ctx);
      ctx.Apply(ctx.Named(kDeviceUnknown));
      break;
    case DIS_DATA_TYPE_SMB:
      ctx.Apply(ctx.Named(Text(static_cast<const TDisSmbData*>(data)->hostName)));
      break;
    case DIS_DATA_TYPE_UPNP:
      TDisUpnpData_Iterate(static_cast<const TDisUpnpData*>(data), OnUpnpElement, &ctx);
      ctx.Apply(ctx.Named(kDeviceUnknown));
      break;
    case DIS_DATA_TYPE_NBNS:
      ctx.Apply(ctx.Named(Text(static_cast<const TDisNbnsData*>(data)->hostName)));
      break;
    case DIS_DATA_TYPE_PORTSCAN:
      ctx.Apply(ctx.Named(kDeviceUnknown));
      break;
    default:
      break;
  }
}

}  // namespace vela
