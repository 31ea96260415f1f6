// The device table's wide and narrow layouts.
#include "cli/cli_device_table.h"

#include <algorithm>

#include "app/device_type_labels.h"
#include "cli/cli_text_cells.h"

namespace vela {
namespace {

constexpr size_t kIpCells = 16;
constexpr size_t kMacCells = 19;
constexpr size_t kFactIndent = 4;

const char kIpHead[] = "IPアドレス";
const char kMacHead[] = "MACアドレス";
const char kVendorHead[] = "ベンダー";
const char kNameHead[] = "機器名(PC名)";
const char kTypeHead[] = "機器種別";
const char kProductHead[] = "メーカー/型番";
const char kNotesHead[] = "備考";

const DeviceRecord* RecordFor(const DeviceRecordList& records, const std::string& mac) {
  for (const DeviceRecord& r : records)
    if (!mac.empty() && r.mac == mac) return &r;
  return nullptr;
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

// Maker and model name as the device server gave them; empty when unknown.
std::string Product(const DeviceRecord* r) {
  std::string product;
  if (r != nullptr && r->maker != kDeviceUnknown) product = r->maker;
  if (r != nullptr && r->modelName != kDeviceUnknown) product += (product.empty() ? "" : " ") + r->modelName;
  return product;
}

// The notes of a row: its marks (this PC, left) and its caution message.
std::string Notes(const DeviceRow& row) {
  std::string notes = DeviceRowMarks(row);
  if (row.caution) notes += (notes.empty() ? "! " : "  ! ") + row.remarks;
  return notes;
}

std::string WideLine(const std::string& ip, const std::string& mac, const std::string& vendor,
                     const std::string& name, const std::string& type, const std::string& product,
                     const std::string& notes) {
  std::string line = PadToCells(ip, kIpCells) + PadToCells(mac, kMacCells) + PadToCells(CutToCells(vendor, 22), 24) +
                     PadToCells(CutToCells(name, 26), 28) + PadToCells(CutToCells(type, 16), 18) +
                     PadToCells(CutToCells(product, 24), 26) + notes;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// The narrow row's name and type columns share what IP and MAC leave.
struct NarrowColumns {
  size_t name, type;
};
NarrowColumns Split(size_t width) {
  const size_t rest = width - kIpCells - kMacCells;
  const size_t type = std::max<size_t>(10, rest * 2 / 5);
  return {rest - type, type};
}

std::string NarrowRow(const std::string& ip, const std::string& mac, const std::string& name,
                      const std::string& type, size_t width) {
  const NarrowColumns c = Split(width);
  std::string line = PadToCells(CutToCells(ip, kIpCells - 1), kIpCells) +
                     PadToCells(CutToCells(mac, kMacCells - 1), kMacCells) +
                     PadToCells(CutToCells(name, c.name - 1), c.name) + CutToCells(type, c.type);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The facts under a row, indented: as many on a line as fit, three spaces
// apart; a fact too long for a line of its own wraps, its continuation lines
// under its value.
class Facts {
 public:
  explicit Facts(size_t width) : width_(width) {}

  void Add(const std::string& label, const std::string& value) {
    if (value.empty()) return;
    const std::string fact = label.empty() ? value : label + ": " + value;
    const size_t cells = TextCells(fact);
    if (!line_.empty() && TextCells(line_) + 3 + cells <= width_) {
      line_ += "   " + fact;
      return;
    }
    Flush();
    if (kFactIndent + cells <= width_) {
      line_ = std::string(kFactIndent, ' ') + fact;
      return;
    }
    const std::string head = std::string(kFactIndent, ' ') + (label.empty() ? "" : label + ": ");
    const size_t head_cells = TextCells(head);
    const std::vector<std::string> lines = WrapToCells(value, width_ - head_cells);
    for (size_t i = 0; i < lines.size(); ++i)
      out_ += (i == 0 ? head : std::string(head_cells, ' ')) + lines[i] + "\n";
  }
  // The lines so far, and a fresh start.
  std::string Take() {
    Flush();
    return std::move(out_);
  }

 private:
  void Flush() {
    if (!line_.empty()) out_ += line_ + "\n";
    line_.clear();
  }
  size_t width_;
  std::string line_;  // the line being filled, indent included
  std::string out_;
};

}  // namespace

size_t DeviceTableWidth(size_t columns) {
  if (columns >= kWideTableColumns) return 0;
  if (columns == 0) return 80;
  return std::max(columns, kNarrowTableMinColumns);
}

std::string CliDeviceTable(const DeviceList& list, const DeviceRecordList& records, size_t width) {
  std::string out;
  if (width == 0) {
    out = WideLine(kIpHead, kMacHead, kVendorHead, kNameHead, kTypeHead, kProductHead, kNotesHead);
    for (const DeviceRow& row : list.Rows()) {
      const std::string type = DeviceTypeLabel(ShownType(row));
      out += WideLine(OrDash(row.ip), OrDash(row.mac), OrDash(row.vendor), row.name, type,
                      OrDash(Product(RecordFor(records, row.mac))), Notes(row));
    }
  } else {
    width = std::max(width, kNarrowTableMinColumns);
    const NarrowColumns c = Split(width);
    out = NarrowRow(kIpHead, kMacHead, kNameHead, kTypeHead, width) + "\n";
    for (const DeviceRow& row : list.Rows()) {
      const std::string type = DeviceTypeLabel(ShownType(row));
      out += NarrowRow(OrDash(row.ip), OrDash(row.mac), row.name, type, width) + "\n";
      // What the row had to cut comes whole under it.
      Facts facts(width);
      if (TextCells(row.ip) > kIpCells - 1) facts.Add(kIpHead, row.ip);  // an IPv6 address
      if (TextCells(row.name) > c.name - 1) facts.Add(kNameHead, row.name);
      if (TextCells(type) > c.type) facts.Add(kTypeHead, type);
      facts.Add(kVendorHead, row.vendor);
      facts.Add(kProductHead, Product(RecordFor(records, row.mac)));
      facts.Add("", DeviceRowMarks(row));
      if (row.caution) facts.Add("", "! " + (row.remarks.empty() ? std::string("-") : row.remarks));
      out += facts.Take();
    }
  }
  return out + std::to_string(list.Rows().size()) + " 台\n";
}

std::string DeviceFoundLine(const DeviceRow& row, size_t width) {
  const std::string type = DeviceTypeLabel(ShownType(row));
  if (width == 0) return WideLine(OrDash(row.ip), OrDash(row.mac), OrDash(row.vendor), row.name, type, "", Notes(row));
  std::string line = NarrowRow(OrDash(row.ip), OrDash(row.mac), row.name, type, width);
  if (row.caution) line = CutToCells(line + "  !", width);
  return line + "\n";
}

}  // namespace vela
