// vela-survey-cli's device table, in two layouts. Types show as their
// Japanese labels ("プリンター" for "Printer"); the JSON keeps the keys. A
// row's provisional type (device_list.h) shows like a final one.
//
// Wide (a terminal of at least kWideTableColumns): one line per device with
// every column (IP, MAC, the MAC's vendor, name, type, maker/model, notes).
//
// Narrow (a smaller terminal, and whenever standard output is not a terminal,
// so that files, pipes and mails read well at 80 columns): one line per device
// with IP, MAC, name and type, and under it, indented, the facts that do not
// fit: the vendor, maker/model, the marks (this PC, left), the caution and the
// whole name or type when the line had to cut them. No line is wider than the
// width; long facts wrap.
#pragma once

#include <string>

#include "app/device_list.h"
#include "app/device_record.h"

namespace vela {

inline constexpr size_t kWideTableColumns = 160;
// The narrow layout is never laid out narrower than this.
inline constexpr size_t kNarrowTableMinColumns = 60;

// The table's width for a terminal of COLUMNS (0: not a terminal): 0 for the
// wide layout, else the narrow layout's width.
size_t DeviceTableWidth(size_t columns);

// The table of LIST (maker and model from RECORDS) ending in "N 台"; WIDTH 0
// gives the wide layout, any other the narrow one at that width.
std::string CliDeviceTable(const DeviceList& list, const DeviceRecordList& records, size_t width);

// A device's line as it is found, for the live progress: the narrow row cut to
// WIDTH (0: the wide row).
std::string DeviceFoundLine(const DeviceRow& row, size_t width);

}  // namespace vela
