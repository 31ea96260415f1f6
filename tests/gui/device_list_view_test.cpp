// The device list view and the device type pictures: columns, titles and
// widths that fit the list, Japanese type labels, caution rows in red with "!", the vendor, this PC and
// lost devices, updates in place, and one distinct picture per index of the
// icon table.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QImage>
#include <QTest>

#include <set>
#include <vector>

#include "app/device_type_icons.h"
#include "app/qt/device_icons.h"
#include "app/qt/device_list_view.h"
#include "wizard_driver.h"

using namespace vela;

namespace {

vela::DeviceRow Row(const std::string& mac, const std::string& ip, const std::string& name, int icon = 31,
                    bool caution = false, const std::string& remarks = "") {
  vela::DeviceRow row;
  row.mac = mac;
  row.ip = ip;
  row.name = name;
  row.type = "Unknown";
  row.icon = icon;
  row.caution = caution;
  row.remarks = remarks;
  return row;
}

// Feeds ROWS to the view the way the detection page does: in order, each
// row's index with it.
void Feed(DeviceListView& view, const std::vector<vela::DeviceRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) view.SetRow(i, rows[i]);
}

bool HasVisiblePixel(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

TEST(DeviceListView, ReportStyleWithTheVendorAfterTheMac) {
  DeviceListView view;
  EXPECT_EQ(view.objectName(), "c1000");
  ASSERT_EQ(view.columnCount(), 7);
  const char* titles[] = {"", "MACアドレス", "IPアドレス", "機器名(PC名)", "機器種別", "備考", "ベンダー"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(view.headerItem()->text(c).toStdString(), titles[c]) << c;
  // Shown in the order picture, MAC, vendor, IP, name, type, notes.
  const int shown[] = {0, 1, 6, 2, 3, 4, 5};
  for (int v = 0; v < 7; ++v) EXPECT_EQ(view.header()->logicalIndex(v), shown[v]) << v;
  EXPECT_FALSE(view.isSortingEnabled());
  EXPECT_FALSE(view.rootIsDecorated());
  EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view.iconSize(), QSize(36, 36));
}

// Rows with the longest texts a household gives: every column fits the list
// (no horizontal scrolling), the fixed-form columns show their whole text, the
// others elide and carry the whole text in their tooltip.
TEST(DeviceListView, EveryColumnFitsTheListAndLongTextsAreInTheirTooltips) {
  DeviceListView view;
  vela::DeviceRow pc = Row("F0:9F:C2:AB:CD:EF", "192.168.100.200", "DESKTOP-7QK2M4F-LIVINGROOM-PC");
  pc.vendor = "Hon Hai Precision Ind. Co.,Ltd.";
  pc.type = "PC(Windows 10 Pro for Workstations)";
  pc.nameSource = NameSource::kDhcp;
  vela::DeviceRow cam = Row("00:11:22:33:44:66", "10.0.0.2", "玄関カメラ", 32, true,
                            "ファームウェアが古い場合は更新してから導入してください");
  cam.type = "LIFE_WebCamera";
  cam.thisPc = true;
  Feed(view, {pc, cam});
  view.show();
  const QFontMetrics fm(view.font());
  for (int width : {view.MinimumListWidth() + 2 * view.frameWidth(), 800, 1400}) {
    SCOPED_TRACE(width);
    view.resize(width, 300);
    DeliverPostedEvents();
    const int viewport = view.viewport()->width();
    int sum = 0;
    for (int c = 0; c < DeviceListView::kColumns; ++c) {
      EXPECT_GT(view.columnWidth(c), 0) << c;
      sum += view.columnWidth(c);
    }
    EXPECT_LE(sum, viewport);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    for (int c : {DeviceListView::kMacColumn, DeviceListView::kIpColumn})
      EXPECT_GE(view.columnWidth(c), fm.horizontalAdvance(view.CellText(0, c))) << c;
    EXPECT_GE(view.columnWidth(0), view.iconSize().width());
  }
  EXPECT_EQ(view.CellToolTip(0, DeviceListView::kVendorColumn).toStdString(), pc.vendor);
  EXPECT_EQ(view.CellToolTip(0, DeviceListView::kNameColumn).toStdString(), pc.name + "\n名前の取得元: DHCP ホスト名");
  EXPECT_TRUE(view.CellToolTip(0, DeviceListView::kTypeColumn).contains("Windows 10 Pro for Workstations"));
  EXPECT_EQ(view.CellToolTip(0, 0), "");
  // The caution message is on the picture and the name as well as in the notes.
  const QString message = QString::fromStdString(cam.remarks);
  EXPECT_EQ(view.CellToolTip(1, 0), message);
  EXPECT_TRUE(view.CellToolTip(1, DeviceListView::kNameColumn).contains(message));
  EXPECT_TRUE(view.CellToolTip(1, DeviceListView::kNotesColumn).contains(message));
  EXPECT_TRUE(view.CellToolTip(1, DeviceListView::kNotesColumn).contains("このPC"));

  // Narrower than the columns can go: the list scrolls rather than cutting a
  // column to nothing.
  view.resize(view.MinimumListWidth() / 2, 300);
  DeliverPostedEvents();
  for (int c = 0; c < DeviceListView::kColumns; ++c) EXPECT_GT(view.columnWidth(c), 20) << c;
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

// The type column reads in Japanese; the row keeps the key that records and
// exports use.
TEST(DeviceListView, TypesShowTheirJapaneseLabelAndKeepTheKey) {
  DeviceListView view;
  const struct {
    const char* type;
    const char* label;
  } cases[] = {
      {"AV_STB", "セットトップボックス"}, {"LIFE_WebCamera", "ネットワークカメラ"}, {"Router", "ルーター"},
      {"ルーター", "ルーター"},          {"Unknown", "不明"},                   {"PC(Windows 7)", "パソコン(Windows 7)"},
      {"NewKind", "NewKind"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    vela::DeviceRow row = Row("AA:00:00:00:00:0" + std::to_string(i), "", "x");
    row.type = cases[i].type;
    view.SetRow(i, row);
    const int r = static_cast<int>(i);
    EXPECT_EQ(view.CellText(r, DeviceListView::kTypeColumn).toStdString(), cases[i].label) << cases[i].type;
    EXPECT_EQ(view.topLevelItem(r)->data(DeviceListView::kTypeColumn, DeviceListView::kTypeKeyRole).toString().toStdString(),
              cases[i].type);
  }
  // The tooltip names the key when the label differs from it.
  EXPECT_EQ(view.CellToolTip(0, DeviceListView::kTypeColumn).toStdString(), "セットトップボックス (AV_STB)");
  EXPECT_EQ(view.CellToolTip(6, DeviceListView::kTypeColumn).toStdString(), "NewKind");

  // While detection runs an unknown type waits for the device server; known
  // types read as ever; the key stays "Unknown".
  view.SetClassificationPending(true);
  vela::DeviceRow waiting = Row("AA:00:00:00:00:09", "", "x");
  view.SetRow(4, waiting);
  view.SetRow(0, [] {
    vela::DeviceRow r = Row("AA:00:00:00:00:00", "", "x");
    r.type = "AV_STB";
    return r;
  }());
  EXPECT_EQ(view.CellText(4, DeviceListView::kTypeColumn).toStdString(), "判定待ち");
  EXPECT_EQ(view.topLevelItem(4)->data(DeviceListView::kTypeColumn, DeviceListView::kTypeKeyRole).toString(), "Unknown");
  EXPECT_EQ(view.topLevelItem(4)->foreground(DeviceListView::kTypeColumn).color(), QColor(128, 128, 128));
  EXPECT_EQ(view.CellText(0, DeviceListView::kTypeColumn).toStdString(), "セットトップボックス");
  view.SetClassificationPending(false);
  view.SetRow(4, waiting);
  EXPECT_EQ(view.CellText(4, DeviceListView::kTypeColumn).toStdString(), "不明");
}

// A provisional type reads as its label in italics, with its picture, and its
// tooltip says it is provisional; the key kept for the exports stays the final
// one. Once a final type is known, it shows upright.
TEST(DeviceListView, ProvisionalTypesReadInItalics) {
  DeviceListView view;
  view.SetClassificationPending(true);
  vela::DeviceRow row = Row("AA:00:00:00:00:01", "", "x");
  row.provisionalType = "Printer";
  view.SetRow(0, row);
  EXPECT_EQ(view.CellText(0, DeviceListView::kTypeColumn).toStdString(), "プリンター");
  EXPECT_TRUE(view.topLevelItem(0)->font(DeviceListView::kTypeColumn).italic());
  EXPECT_TRUE(view.CellToolTip(0, DeviceListView::kTypeColumn).contains("暫定"));
  EXPECT_EQ(view.topLevelItem(0)->data(DeviceListView::kTypeColumn, DeviceListView::kTypeKeyRole).toString(), "Unknown");
  EXPECT_EQ(view.RowIcon(0), 24);
  row.type = "TV";
  view.SetRow(0, row);
  EXPECT_EQ(view.CellText(0, DeviceListView::kTypeColumn).toStdString(), "テレビ");
  EXPECT_FALSE(view.topLevelItem(0)->font(DeviceListView::kTypeColumn).italic());
  EXPECT_FALSE(view.CellToolTip(0, DeviceListView::kTypeColumn).contains("暫定"));
}

TEST(DeviceListView, CautionRowIsRedOnWhiteWithTheMark) {
  DeviceListView view;
  Feed(view, {Row("00:11:22:33:44:55", "192.168.1.10", "nas", 15),
              Row("00:11:22:33:44:66", "192.168.1.11", "CamX", 32, true, "要注意の機器です")});
  ASSERT_EQ(view.rowCount(), 2);

  EXPECT_FALSE(view.RowCaution(0));
  EXPECT_EQ(view.CellText(0, 0), "");
  EXPECT_NE(view.RowTextColor(0), QColor(255, 0, 0));

  EXPECT_TRUE(view.RowCaution(1));
  EXPECT_EQ(view.CellText(1, 0), "!");
  EXPECT_EQ(view.CellText(1, 5).toStdString(), "要注意の機器です");
  EXPECT_EQ(view.RowTextColor(1), QColor(255, 0, 0));
  EXPECT_EQ(view.RowBackground(1), QColor(255, 255, 255));
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(view.topLevelItem(1)->foreground(c).color(), QColor(255, 0, 0)) << "column " << c;

  // The red is what is painted: pure red pixels inside the caution row, none
  // in the plain one.
  view.resize(590, 200);
  view.show();
  QImage shot = view.viewport()->grab().toImage();
  auto redPixels = [&](int row) {
    QRect r = view.visualItemRect(view.topLevelItem(row)).intersected(shot.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += shot.pixelColor(x, y) == QColor(255, 0, 0);
    return n;
  };
  EXPECT_GT(redPixels(1), 0);
  EXPECT_EQ(redPixels(0), 0);

  // The caution goes away again: the mark, the message and the red go with it.
  view.SetRow(1, Row("00:11:22:33:44:66", "192.168.1.11", "CamX", 32));
  EXPECT_FALSE(view.RowCaution(1));
  EXPECT_EQ(view.CellText(1, 0), "");
  EXPECT_EQ(view.CellText(1, 5), "");
  EXPECT_EQ(view.RowTextColor(1), view.RowTextColor(0));
  EXPECT_EQ(view.RowBackground(1), view.RowBackground(0));
}

TEST(DeviceListView, VendorThisPcAndLostDevices) {
  DeviceListView view;
  vela::DeviceRow pc = Row("00:11:32:00:00:0A", "192.168.1.10", "Unknown");
  pc.vendor = "Synology Incorporated";
  pc.thisPc = true;
  vela::DeviceRow gone = Row("AA:00:00:00:00:02", "192.168.1.2", "Unknown");
  gone.lost = true;
  vela::DeviceRow goneCam = Row("AA:00:00:00:00:03", "192.168.1.3", "cam", 32, true, "要注意");
  goneCam.lost = true;
  Feed(view, {pc, gone, goneCam});

  EXPECT_EQ(view.CellText(0, DeviceListView::kVendorColumn).toStdString(), "Synology Incorporated");
  EXPECT_EQ(view.CellText(0, 5).toStdString(), "このPC");
  EXPECT_EQ(view.CellText(1, DeviceListView::kVendorColumn), "");
  EXPECT_EQ(view.CellText(1, 5).toStdString(), "離脱");
  EXPECT_EQ(view.RowTextColor(1), QColor(128, 128, 128));
  EXPECT_EQ(view.RowBackground(1), view.RowBackground(0));
  // A caution stays red when the device is lost, and says both.
  EXPECT_EQ(view.CellText(2, 5).toStdString(), "離脱 / 要注意");
  EXPECT_EQ(view.RowTextColor(2), QColor(255, 0, 0));

  gone.lost = false;  // found again
  view.SetRow(1, gone);
  EXPECT_EQ(view.CellText(1, 5), "");
  EXPECT_EQ(view.RowTextColor(1), view.RowTextColor(0));
}

TEST(DeviceListView, UpdatesKeepTheOrderOfDiscovery) {
  DeviceListView view;
  Feed(view, {Row("AA:00:00:00:00:01", "", "first"), Row("AA:00:00:00:00:02", "192.168.1.2", "second"),
              Row("AA:00:00:00:00:03", "192.168.1.3", "third")});

  vela::DeviceRow updated = Row("AA:00:00:00:00:01", "192.168.1.1", "ルーター機", 25);
  updated.type = "ルーター";
  view.SetRow(0, updated);
  view.SetRow(7, Row("AA:00:00:00:00:09", "", "never added"));  // past the end: ignored

  ASSERT_EQ(view.rowCount(), 3);
  const char* macs[] = {"AA:00:00:00:00:01", "AA:00:00:00:00:02", "AA:00:00:00:00:03"};
  for (int r = 0; r < 3; ++r) EXPECT_EQ(view.CellText(r, 1).toStdString(), macs[r]);
  EXPECT_EQ(view.CellText(0, 2), "192.168.1.1");
  EXPECT_EQ(view.CellText(0, 3).toStdString(), "ルーター機");
  EXPECT_EQ(view.CellText(0, 4).toStdString(), "ルーター");
  EXPECT_EQ(view.RowIcon(0), 25);
  EXPECT_EQ(view.topLevelItem(0)->icon(0).pixmap(36, 36).toImage(), DeviceIcon(25).toImage());

  // Outside the rows the accessors answer empty.
  EXPECT_EQ(view.CellText(3, 1), "");
  EXPECT_EQ(view.RowIcon(-1), -1);
  EXPECT_FALSE(view.RowCaution(3));

  view.Clear();
  EXPECT_EQ(view.rowCount(), 0);
  view.SetRow(0, Row("AA:00:00:00:00:04", "", "again"));
  EXPECT_EQ(view.rowCount(), 1);
}

TEST(DeviceIcons, OneDistinctPicturePerIndexOfTheTable) {
  // The pictures are exactly those the device type table points at.
  const std::vector<int>& table = vela::DeviceTypeIconIndexes();
  EXPECT_EQ(table.size(), 28u);
  EXPECT_EQ(DeviceIconIndexes(), table);

  QImage unknown = DeviceIcon(31).toImage();
  std::set<QByteArray> seen;
  for (int index : table) {
    SCOPED_TRACE(index);
    QImage image = DeviceIcon(index).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(36, 36));
    EXPECT_TRUE(HasVisiblePixel(image));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // the background shows through
    if (index != 31) {
      EXPECT_NE(DeviceIcon(index).toImage(), unknown);
    }
    QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    EXPECT_TRUE(seen.insert(bytes).second) << "same picture as another index";
  }

  // Indexes without a picture of their own show the unknown device.
  for (int index : {-1, 5, 6, 13, 19, 21, 28, 33, 42, 44, 1000}) EXPECT_EQ(DeviceIcon(index).toImage(), unknown) << index;

  // The strip: 36 pixels per index, each slot holding that index's picture.
  QPixmap strip = DeviceIconStrip();
  ASSERT_EQ(strip.size(), QSize(36 * 44, 36));
  for (int index : {0, 5, 25, 43}) {
    QImage slot = strip.copy(index * 36, 0, 36, 36).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(slot, DeviceIcon(index).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied)) << index;
  }
}

}  // namespace
