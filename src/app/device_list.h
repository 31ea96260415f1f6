// The device list of one detection: one row per device in order of discovery,
// as the detection page shows it, and the rules that turn each Discovery data
// record into row changes and merges into the survey's device records; the
// refresh after the device server has classified the devices.
//
// A row's `type` is final (see device_record.h); until it is known the row may
// show a provisional type: "PC(Linux)" for the survey's own PC from the start,
// and what an early answer of the device server says while detection runs.
// A provisional type never replaces a known type, and the final answer drops
// the early ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/device_record.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/dis_data.h"
#include "server/survey_settings.h"

namespace vela {
class OuiRegistry;
}

namespace vela {

// The marks a row's notes show besides its caution message.
inline constexpr char kThisPcMark[] = "このPC";
inline constexpr char kLostMark[] = "離脱";
// The provisional type of the PC the survey runs on.
inline constexpr char kThisPcType[] = "PC(Linux)";

// Where a row's provisional type came from.
enum class ProvisionalSource { kNone, kLocal, kEarlyAnswer };

// One row of the list: the columns and the row's caution mark (item data 1).
struct DeviceRow {
  int icon = 31;         // index in the icon strip (DeviceTypeIcon, 25 for the gateway)
  bool caution = false;  // drawn in red, "!" in the first column
  std::string mac;       // column 1
  std::string ip;        // column 2
  std::string name;      // column 3
  NameSource nameSource = NameSource::kNone;  // where the name came from
  std::string type;      // column 4: the final type, "Unknown" until known
  std::string provisionalType;  // shown while `type` is unknown; empty when none
  ProvisionalSource provisionalSource = ProvisionalSource::kNone;
  std::string remarks;   // column 5: the caution message
  std::string vendor;    // organisation registered for the MAC; empty when none
  bool thisPc = false;   // the PC the survey runs on
  bool lost = false;     // reported lost and not found again: still listed
};

// The caution type list and the caution name list of the survey state.
struct CautionLists {
  const std::vector<CautionEntry>* types = nullptr;
  const std::vector<CautionEntry>* names = nullptr;
};

// One update of the list from one piece of data (values not given are empty).
struct DeviceUpdate {
  std::string mac;  // upper-case text, empty when the event had none
  std::string ip;   // empty when not passed
  std::string name;
  NameSource nameSource = NameSource::kNone;  // the name's source: it replaces names of the same rank or lower
  std::string maker;
  std::string modelName;
  std::string modelNumber;
  bool found = false;    // the library reports the device present (clears a lost mark)
  bool thisPc = false;   // the device is the PC the survey runs on
  // Announced facts; each replaces the record's when given.
  std::string mdnsHost;
  std::vector<std::string> services;  // joins the record's
  std::string wsdTypes;
  std::string dhcpParams;
  std::string dhcpVendorClass;
};

// A row's marks for its notes: "このPC", "離脱", joined by " / "; empty when none.
std::string DeviceRowMarks(const DeviceRow& row);

// Whether ROW shows a provisional type: its own is unknown and it has one.
bool TypeIsProvisional(const DeviceRow& row);
// The type ROW shows: its own, else its provisional one.
const std::string& ShownType(const DeviceRow& row);

// The MAC (upper-case text) and IP of an event; each empty when not passed.
DeviceUpdate EventUpdate(const uint8_t* mac, const TNetAddr* ip);

class DeviceList {
 public:
  // GATEWAY is the selected adapter's default gateway as text (may be empty).
  explicit DeviceList(std::string gateway);

  // Called after every row change with the row's index; ADDED for a new row.
  std::function<void(size_t row, bool added)> onRowChanged;

  // New rows take the vendor of their MAC from VENDORS (may be null: no vendors).
  void SetVendors(const OuiRegistry* vendors) { vendors_ = vendors; }

  // DIS_PSV_EVENT_DEVICE_FOUND: the device is listed at once, with name and
  // type "Unknown" (the gateway "ルーター") until data or the device server
  // says more; a row marked lost is present again.
  void OnDeviceFound(const uint8_t* mac, const TNetAddr* ip, const CautionLists& cautions,
                     DeviceRecordList& records);

  // DIS_PSV_EVENT_DEVICE_LOST: the row (and record) of MAC, when it is still
  // at IP, is marked lost; it stays listed.
  void OnDeviceLost(const uint8_t* mac, const TNetAddr* ip, DeviceRecordList& records);

  // The PC the survey runs on (MAC may be empty when unknown): its row, marked.
  void AddThisPc(const std::string& mac, const std::string& ip, const CautionLists& cautions,
                 DeviceRecordList& records);

  // DIS_PSV_EVENT_DEVICE_DATA_NOTIFIED: the updates that the record's kind
  // gives (MAC and IP may be null), each merged into RECORDS.
  void OnDataNotified(const TDisData* data, const uint8_t* mac, const TNetAddr* ip, const CautionLists& cautions,
                      DeviceRecordList& records);

  // One update: finds or adds its row, settles name, type and caution, and
  // merges the resulting record into RECORDS.
  void Apply(const DeviceUpdate& update, const CautionLists& cautions, DeviceRecordList& records);

  // After classification: the existing rows from the device records (records
  // may get their caution marks here).
  void RefreshFromRecords(DeviceRecordList& records, const CautionLists& cautions);

  // An early answer's TYPE for the row of MAC (upper-case) and its record:
  // shown while the row's own type is unknown, never exported. False (nothing
  // changes) when no row has that MAC or the row's type is known.
  bool SetProvisionalType(const std::string& mac, const std::string& type, DeviceRecordList& records);
  // The final answer is in: the early answers' types go from the rows and the
  // records (local ones stay where the answer gave no type).
  void DropEarlyTypes(DeviceRecordList& records);

  const std::vector<DeviceRow>& Rows() const { return rows_; }
  const std::string& Gateway() const { return gateway_; }

 private:
  // True when IP is the gateway's (case-insensitive, first 64 characters); an
  // empty IP or gateway never is.
  bool IsGateway(const std::string& ip) const;
  // The registered vendor of MAC; empty without a registry or a real MAC.
  std::string VendorOf(const std::string& mac) const;
  void Notify(size_t row, bool added);

  std::string gateway_;
  const OuiRegistry* vendors_ = nullptr;
  std::vector<DeviceRow> rows_;
};

}  // namespace vela
