// DeviceList: the row and record rules of one update and the refresh after the
// device server has classified the devices.
#include "app/device_list.h"

#include <strings.h>

#include <cctype>

#include "app/device_type_icons.h"
#include "server/oui_registry.h"

namespace vela {
namespace {

constexpr char kZeroMac[] = "00:00:00:00:00:00";
// The gateway's address is compared on this many characters.
constexpr size_t kGatewayCompareChars = 64;

bool EqualsNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A MAC that does not identify the device: the all-zero address, or none at
// all; such devices are told apart by their IP instead.
bool NoMac(const std::string& mac) { return mac.empty() || mac == kZeroMac; }

// Sets the caution mark of ROW (and of RECORD when given) from a lookup result.
void SetCaution(DeviceRow& row, DeviceRecord* record, bool found, const std::string& message) {
  row.caution = found;
  row.remarks = found ? message : std::string();
  if (record != nullptr && found) {
    record->caution = true;
    record->remarks = message;
  }
}

// The stored record RECORD belongs to: by MAC, or by IP for a device without
// one. A record first stored without MAC is taken over when its IP reports in
// with its real MAC, so that the device is listed once.
DeviceRecord* FindStored(const DeviceRecord& record, DeviceRecordList& records) {
  if (NoMac(record.mac) && !record.ip.empty()) {
    for (DeviceRecord& r : records)
      if (NoMac(r.mac) && r.ip == record.ip) return &r;
    return nullptr;
  }
  for (DeviceRecord& r : records)
    if (r.mac == record.mac) return &r;
  if (record.ip.empty()) return nullptr;
  for (DeviceRecord& r : records) {
    if (NoMac(r.mac) && r.ip == record.ip) {
      r.mac = record.mac;
      return &r;
    }
  }
  return nullptr;
}

// A fact the device announced: the newest given value replaces the stored one.
void Replace(std::string& stored, const std::string& value) {
  if (!value.empty()) stored = value;
}

// Service types join the stored ones, each once, up to kDeviceServicesMax.
void JoinServices(std::vector<std::string>& stored, const std::vector<std::string>& services) {
  for (const std::string& s : services) {
    if (stored.size() >= kDeviceServicesMax) return;
    bool known = false;
    for (const std::string& t : stored) known = known || t == s;
    if (!known && !s.empty()) stored.push_back(s);
  }
}

// Merges one update's record (fields not given are empty) into the device
// records; FOUND (the device is present) clears a lost mark. The name follows
// the order of device_name_order.h: a name of the same rank or higher
// replaces the stored one, and any name replaces an unknown one.
void MergeRecord(const DeviceRecord& record, bool found, DeviceRecordList& records) {
  DeviceRecord* stored = FindStored(record, records);
  if (stored == nullptr) {
    DeviceRecord copy = record;
    for (std::string* field : {&copy.name, &copy.type, &copy.maker, &copy.modelName, &copy.modelNumber,
                               &copy.platform})
      if (field->empty()) *field = kDeviceUnknown;
    records.push_back(std::move(copy));
    return;
  }
  auto fill = [](std::string& old, const std::string& value) {
    if (!value.empty() && old == kDeviceUnknown) old = value;
  };
  // A record first stored without IP (a DHCP report) takes the IP that a later
  // report gives, so that the exports show it.
  if (!record.ip.empty() && (stored->ip.empty() || stored->ip == kDeviceUnknown)) stored->ip = record.ip;
  fill(stored->maker, record.maker);
  fill(stored->modelName, record.modelName);
  fill(stored->modelNumber, record.modelNumber);
  fill(stored->platform, record.platform);
  if (!record.name.empty() && record.nameSource != NameSource::kNone &&
      NameReplaces(record.nameSource, stored->nameSource)) {
    stored->name = record.name;
    stored->nameSource = record.nameSource;
  } else {
    fill(stored->name, record.name);
  }
  fill(stored->type, record.type);
  if (stored->provisionalType.empty()) stored->provisionalType = record.provisionalType;
  if (stored->vendor.empty()) stored->vendor = record.vendor;
  if (record.thisPc) stored->thisPc = true;
  if (found) stored->lost = false;
  Replace(stored->mdnsHost, record.mdnsHost);
  JoinServices(stored->services, record.services);
  Replace(stored->wsdTypes, record.wsdTypes);
  Replace(stored->dhcpParams, record.dhcpParams);
  Replace(stored->dhcpVendorClass, record.dhcpVendorClass);
  if (!stored->caution) {
    stored->caution = record.caution;
    stored->remarks = record.remarks;
  }
}

}  // namespace

bool TypeIsProvisional(const DeviceRow& row) {
  return EqualsNoCase(row.type, kDeviceUnknown) && !row.provisionalType.empty();
}

const std::string& ShownType(const DeviceRow& row) { return TypeIsProvisional(row) ? row.provisionalType : row.type; }

std::string DeviceRowMarks(const DeviceRow& row) {
  std::string marks = row.thisPc ? kThisPcMark : "";
  if (row.lost) marks += std::string(marks.empty() ? "" : " / ") + kLostMark;
  return marks;
}

DeviceList::DeviceList(std::string gateway) : gateway_(std::move(gateway)) {}

bool DeviceList::IsGateway(const std::string& ip) const {
  // An unknown IP is never the gateway, nor is any IP when there is no gateway.
  return !ip.empty() && !gateway_.empty() && strncasecmp(ip.c_str(), gateway_.c_str(), kGatewayCompareChars) == 0;
}

void DeviceList::Notify(size_t row, bool added) {
  if (onRowChanged) onRowChanged(row, added);
}

void DeviceList::Apply(const DeviceUpdate& update, const CautionLists& cautions, DeviceRecordList& records) {
  const bool gateway = IsGateway(update.ip);
  DeviceRecord record;
  record.mac = update.mac;
  record.ip = update.ip;
  record.type = gateway ? kDeviceTypeRouter : kDeviceUnknown;
  // A name that is itself unknown ("Unknown ...") has no source.
  const bool sourced = update.nameSource != NameSource::kNone && !update.name.empty() &&
                       update.name.rfind(kDeviceUnknown, 0) != 0;
  record.name = update.name;
  record.nameSource = sourced ? update.nameSource : NameSource::kNone;
  record.maker = update.maker;
  record.modelName = update.modelName;
  record.modelNumber = update.modelNumber;
  record.platform.clear();
  record.vendor = VendorOf(record.mac);
  record.thisPc = update.thisPc;
  // The survey's own PC is plainly a PC running Linux, before anyone says so.
  if (update.thisPc) record.provisionalType = kThisPcType;
  record.mdnsHost = update.mdnsHost;
  record.services = update.services;
  record.wsdTypes = update.wsdTypes;
  record.dhcpParams = update.dhcpParams;
  record.dhcpVendorClass = update.dhcpVendorClass;

  size_t index = 0;
  for (; index < rows_.size(); ++index) {
    const DeviceRow& row = rows_[index];
    const bool byMac = !NoMac(row.mac) && !NoMac(record.mac);
    if (byMac ? EqualsNoCase(row.mac, record.mac) : !record.ip.empty() && row.ip == record.ip) break;
  }
  std::string message;

  if (index == rows_.size()) {
    DeviceRow row;
    row.mac = record.mac;
    row.ip = record.ip;
    row.type = record.type;
    row.name = update.name.empty() ? kDeviceUnknown : update.name;
    row.nameSource = record.nameSource;
    row.icon = gateway ? kIconGateway : DeviceTypeIcon(record.type);
    row.vendor = record.vendor;
    row.thisPc = update.thisPc;
    if (update.thisPc) {
      row.provisionalType = kThisPcType;
      row.provisionalSource = ProvisionalSource::kLocal;
    }
    const bool found =
        LookupCaution(row.name, cautions.names, &message) || LookupCaution(record.type, cautions.types, &message);
    SetCaution(row, &record, found, message);
    rows_.push_back(std::move(row));
    Notify(index, true);
    MergeRecord(record, update.found, records);
    return;
  }

  DeviceRow& row = rows_[index];
  if (NoMac(record.mac) && !row.mac.empty()) {
    record.mac = row.mac;
    record.vendor = VendorOf(record.mac);
  }
  if (!record.mac.empty()) row.mac = record.mac;
  if (!record.ip.empty()) row.ip = record.ip;
  if (row.vendor.empty()) row.vendor = record.vendor;
  if (update.thisPc) row.thisPc = true;
  if (update.thisPc && row.provisionalType.empty()) {
    row.provisionalType = kThisPcType;
    row.provisionalSource = ProvisionalSource::kLocal;
  }
  if (update.found) row.lost = false;

  // The name: one of the same rank as the row's or higher replaces it (the
  // order of device_name_order.h); any name replaces an unknown one.
  bool caution;
  const bool named = !update.name.empty();
  const bool better = sourced && NameReplaces(record.nameSource, row.nameSource);
  if (named && (better || EqualsNoCase(row.name, kDeviceUnknown))) {
    row.name = update.name;
    row.nameSource = record.nameSource;
    caution = LookupCaution(update.name, cautions.names, &message);
    SetCaution(row, &record, caution, message);
  } else {
    caution = row.caution;
  }

  if (EqualsNoCase(row.type, kDeviceUnknown) && !record.type.empty()) {
    row.type = record.type;
    // The gateway keeps its picture also when its IP arrives after its first row.
    row.icon = gateway ? kIconGateway : DeviceTypeIcon(record.type);
  }

  if (!caution) {
    const bool found = LookupCaution(record.type, cautions.types, &message);
    SetCaution(row, &record, found, message);
  } else {
    row.caution = true;
  }
  Notify(index, false);
  MergeRecord(record, update.found, records);
}

std::string DeviceList::VendorOf(const std::string& mac) const {
  return vendors_ == nullptr || NoMac(mac) ? std::string() : vendors_->Vendor(mac);
}

void DeviceList::OnDeviceFound(const uint8_t* mac, const TNetAddr* ip, const CautionLists& cautions,
                               DeviceRecordList& records) {
  DeviceUpdate update = EventUpdate(mac, ip);
  if (NoMac(update.mac) && update.ip.empty()) return;  // nothing to list it by
  update.found = true;
  Apply(update, cautions, records);
}

void DeviceList::OnDeviceLost(const uint8_t* mac, const TNetAddr* ip, DeviceRecordList& records) {
  const DeviceUpdate lost = EventUpdate(mac, ip);
  // The device's row only while it is still at that address: a device that
  // has moved to another one is not lost.
  auto same = [&](const std::string& rowMac, const std::string& at) {
    if (!NoMac(lost.mac) && !NoMac(rowMac))
      return EqualsNoCase(rowMac, lost.mac) && (lost.ip.empty() || at.empty() || at == lost.ip);
    return !lost.ip.empty() && at == lost.ip;
  };
  for (size_t index = 0; index < rows_.size(); ++index) {
    DeviceRow& row = rows_[index];
    if (row.lost || !same(row.mac, row.ip)) continue;
    row.lost = true;
    Notify(index, false);
    // The row's record: by its MAC, or by its IP for a device without one.
    for (DeviceRecord& r : records)
      if (NoMac(row.mac) ? NoMac(r.mac) && r.ip == row.ip : r.mac == row.mac) r.lost = true;
    return;
  }
}

void DeviceList::AddThisPc(const std::string& mac, const std::string& ip, const CautionLists& cautions,
                           DeviceRecordList& records) {
  DeviceUpdate update;
  update.mac = mac;
  for (char& c : update.mac) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  update.ip = ip;
  if (NoMac(update.mac) && update.ip.empty()) return;  // nothing to list it by
  update.found = true;
  update.thisPc = true;
  Apply(update, cautions, records);
}

void DeviceList::RefreshFromRecords(DeviceRecordList& records, const CautionLists& cautions) {
  std::string message;
  for (DeviceRecord& record : records) {
    if (record.mac.empty()) continue;
    size_t index = 0;
    while (index < rows_.size() && !EqualsNoCase(rows_[index].mac, record.mac)) ++index;
    if (index == rows_.size()) continue;
    DeviceRow& row = rows_[index];
    if (!record.ip.empty()) row.ip = record.ip;

    if (!record.name.empty() && row.name == kDeviceUnknown) {
      row.name = record.name;
      const bool found = LookupCaution(record.name, cautions.names, &message);
      SetCaution(row, &record, found, message);
      if (!found) {
        record.caution = false;
        record.remarks.clear();
      }
    }

    // The type found by the device server, or else the gateway's, settles the
    // caution mark by the caution type list unless the row already has one.
    const bool typed = !record.type.empty() && row.type == kDeviceUnknown;
    if (typed) {
      row.type = record.type;
      row.icon = DeviceTypeIcon(record.type);
    }
    if (typed || IsGateway(record.ip)) {
      if (!row.caution) {
        const bool found = LookupCaution(typed ? record.type : kDeviceTypeRouter, cautions.types, &message);
        SetCaution(row, &record, found, message);
        if (!found) {
          record.caution = false;
          record.remarks.clear();
        }
      } else {
        row.caution = true;
      }
    }
    Notify(index, false);
  }
}

bool DeviceList::SetProvisionalType(const std::string& mac, const std::string& type, DeviceRecordList& records) {
  if (NoMac(mac) || type.empty()) return false;
  for (size_t index = 0; index < rows_.size(); ++index) {
    DeviceRow& row = rows_[index];
    if (!EqualsNoCase(row.mac, mac)) continue;
    if (!EqualsNoCase(row.type, kDeviceUnknown)) return false;  // the final type stays
    row.provisionalType = type;
    row.provisionalSource = ProvisionalSource::kEarlyAnswer;
    for (DeviceRecord& r : records)
      if (EqualsNoCase(r.mac, mac)) r.provisionalType = type;
    Notify(index, false);
    return true;
  }
  return false;
}

void DeviceList::DropEarlyTypes(DeviceRecordList& records) {
  for (size_t index = 0; index < rows_.size(); ++index) {
    DeviceRow& row = rows_[index];
    if (row.provisionalSource != ProvisionalSource::kEarlyAnswer) continue;
    // What is known locally is still true.
    row.provisionalType = row.thisPc ? kThisPcType : "";
    row.provisionalSource = row.thisPc ? ProvisionalSource::kLocal : ProvisionalSource::kNone;
    for (DeviceRecord& r : records)
      if (EqualsNoCase(r.mac, row.mac)) r.provisionalType = row.provisionalType;
    Notify(index, false);
  }
}

}  // namespace vela
