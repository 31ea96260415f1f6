// The device list of one detection: one row per device in order of discovery,
// as the detection page shows it, and the rules that turn each Discovery data
// record into row changes and merges into the survey's device records; the
// refresh after the device server has classified the devices.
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

// One row of the list: the columns and the row's caution mark (item data 1).
struct DeviceRow {
  int icon = 31;         // index in the icon strip (DeviceTypeIcon, 25 for the gateway)
  bool caution = false;  // drawn in red, "!" in the first column
  std::string mac;       // column 1
  std::string ip;        // column 2
  std::string name;      // column 3
  std::string type;      // column 4
  std::string remarks;   // column 5: the caution message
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
  std::string maker;
  std::string modelName;
  std::string modelNumber;
  bool trusted = false;  // SNMP Hex-STRING system description, UPnP friendlyName
};

class DeviceList {
 public:
  // GATEWAY is the selected adapter's default gateway as text (may be empty).
  explicit DeviceList(std::string gateway);

  // Called after every row change with the row's index; ADDED for a new row.
  std::function<void(size_t row, bool added)> onRowChanged;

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

  const std::vector<DeviceRow>& Rows() const { return rows_; }
  const std::string& Gateway() const { return gateway_; }

 private:
  // True when IP is the gateway's (case-insensitive, first 64 characters); an
  // empty IP or gateway never is.
  bool IsGateway(const std::string& ip) const;
  void Notify(size_t row, bool added);

  std::string gateway_;
  std::vector<DeviceRow> rows_;
};

}  // namespace vela
