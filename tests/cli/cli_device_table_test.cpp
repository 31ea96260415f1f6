// The device table's narrow layout and the cell counts it rests on: every line
// within the width, wide characters counted twice, nothing a device told lost
// to a cut.
#include "cli/cli_device_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_text_cells.h"
#include "server/oui_registry.h"

namespace vela {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TextCells, WideCharactersTakeTwoCellsAndMarksNone) {
  struct Case {
    const char* text;
    size_t cells;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"ルーター", 8},
      {"機器名(PC名)", 12},
      {"\xEF\xBD\xB1", 1},        // half-width katakana
      {"e\xCC\x81", 1},           // e + combining acute
      {"\xE2\x80\x93", 1},        // en dash
      {"\xEF\xBC\xA1", 2},        // fullwidth A
      {"\xF0\x9F\x93\xB7", 2},    // camera emoji
      {"\xff\xe3\x83", 3},        // broken bytes: one cell each
  };
  for (const Case& c : cases) EXPECT_EQ(TextCells(c.text), c.cells) << c.text;
}

TEST(TextCells, CutsAndWrapsKeepWholeCharactersWithinTheWidth) {
  struct Case {
    std::string text;
    size_t width;
    std::string cut;
    std::vector<std::string> wrapped;
  } cases[] = {
      {"Living Room TV", 20, "Living Room TV", {"Living Room TV"}},
      {"Living Room TV", 8, "Living ~", {"Living", "Room TV"}},
      {"リビングのテレビ", 7, "リビン~", {"リビン", "グのテ", "レビ"}},
      {"AVM Audiovisuelles Maschinen GmbH", 12, "AVM Audiovi~", {"AVM", "Audiovisuell", "es", "Maschinen", "GmbH"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutToCells(c.text, c.width), c.cut) << c.text;
    EXPECT_EQ(WrapToCells(c.text, c.width), c.wrapped) << c.text;
  }
}

// A household with what makes rows long: a long CJK name, a long vendor, a
// caution with a long message, an IPv6 address, and the PC itself.
class NarrowTable : public testing::Test {
 protected:
  void SetUp() override {
    vendors_.Add(0x001132, "Synology Incorporated");
    vendors_.Add(0x98E743, "Dell Inc.");
    list_.SetVendors(&vendors_);
    list_.AddThisPc("98:E7:43:00:00:0A", "192.168.1.10", cautions_, records_);
    DeviceUpdate gateway;
    gateway.mac = "3C:A6:2F:00:00:01";
    gateway.ip = "192.168.1.1";
    gateway.name = "リビングルームのとても長い名前のホームゲートウェイ装置";
    list_.Apply(gateway, cautions_, records_);
    DeviceUpdate nas;
    nas.mac = "00:11:32:77:00:14";
    nas.ip = "192.168.100.200";
    nas.name = "DiskStation";
    list_.Apply(nas, cautions_, records_);
    DeviceUpdate thermostat;  // heard over IPv6 alone
    thermostat.mac = "7C:D9:5C:77:00:1F";
    thermostat.ip = "2001:0db8:0077:0001:7ed9:5cff:fe77:001f";
    list_.Apply(thermostat, cautions_, records_);
    for (DeviceRecord& r : records_) {
      if (r.mac == nas.mac) {
        r.maker = "Synology";
        r.modelName = "DS220+";
      }
    }
  }

  OuiRegistry vendors_;
  DeviceList list_{"192.168.1.1"};
  const std::vector<CautionEntry> types_{
      {"ルーター", "ルーターの設定画面で UPnP とポート開放の設定を確認してください (二重ルーターに注意)"}};
  const std::vector<CautionEntry> names_;
  const CautionLists cautions_{&types_, &names_};
  DeviceRecordList records_;
};

TEST_F(NarrowTable, EveryLineFitsAndEveryFactIsUnderItsRow) {
  for (size_t width : {size_t{60}, size_t{80}, size_t{100}}) {
    SCOPED_TRACE(width);
    const std::string table = CliDeviceTable(list_, records_, width);
    const std::vector<std::string> lines = Lines(table);
    for (const std::string& line : lines) EXPECT_LE(TextCells(line), width) << line;
    ASSERT_GE(lines.size(), 5u) << table;
    EXPECT_EQ(lines[0].rfind("IPアドレス", 0), 0u) << lines[0];
    EXPECT_EQ(lines.back(), "4 台");

    // Rows start at the left edge, their facts are indented beneath them.
    std::vector<std::string> rows;
    for (const std::string& line : lines)
      if (!line.empty() && line[0] != ' ' && &line != &lines.back() && &line != &lines[0]) rows.push_back(line);
    ASSERT_EQ(rows.size(), 4u) << table;
    EXPECT_EQ(rows[0].rfind("192.168.1.10 ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[2].rfind("192.168.100.200 ", 0), 0u) << rows[2];
    EXPECT_NE(rows[2].find("DiskStation"), std::string::npos) << rows[2];
    EXPECT_NE(rows[2].find("不明"), std::string::npos) << "types by their labels: " << rows[2];

    // Joined again, the wrapped facts hold every text whole.
    std::string facts;
    for (const std::string& line : lines)
      if (!line.empty() && line[0] == ' ') facts += line.substr(line.find_first_not_of(' '));
    for (const char* whole : {"このPC", "ベンダー: Dell Inc.", "ベンダー: Synology Incorporated",
                              "メーカー/型番: Synology DS220+",
                              "機器名(PC名): リビングルームのとても長い名前のホームゲートウェイ装置",
                              "! ルーターの設定画面で", "(二重ルーターに注意)",
                              "IPアドレス: 2001:0db8:0077:0001:7ed9:5cff:fe77:001f"})
      EXPECT_NE(facts.find(whole), std::string::npos) << whole << "\n" << table;
  }
  EXPECT_EQ(DeviceTableWidth(0), 80u) << "not a terminal: narrow at 80";
  EXPECT_EQ(DeviceTableWidth(40), kNarrowTableMinColumns);
  EXPECT_EQ(DeviceTableWidth(120), 120u);
  EXPECT_EQ(DeviceTableWidth(kWideTableColumns), 0u) << "wide";
}

}  // namespace
}  // namespace vela
