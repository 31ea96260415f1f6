// The device list view: a report-style tree without branches, its columns
// laid out anew on every resize, caution rows painted red on white.
#include "app/qt/device_list_view.h"

#include <QBrush>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QScrollBar>

#include <algorithm>

#include "app/device_record.h"
#include "app/device_type_icons.h"
#include "app/device_type_labels.h"
#include "app/qt/device_icons.h"
#include "app/qt/wizard_page.h"

namespace vela {

namespace {

const QColor kCautionText(255, 0, 0);
const QColor kCautionBackground(255, 255, 255);
const QColor kLostText(128, 128, 128);
const QColor kPendingText(128, 128, 128);
constexpr char kPendingLabel[] = "判定待ち";
constexpr char kPendingToolTip[] = "機器種別は検出の終了後に機器判定サーバーで判定します";
constexpr char kProvisionalToolTip[] = "暫定の機器種別です（機器判定サーバーの最終判定ではありません）";

// Room for the cell's margins and the focus frame beside the text.
constexpr int kCellPadding = 16;
// The shared columns' weights (vendor, name, type, notes) and the width none
// of them goes below.
constexpr int kSharedColumns[] = {DeviceListView::kVendorColumn, DeviceListView::kNameColumn,
                                  DeviceListView::kTypeColumn, DeviceListView::kNotesColumn};
constexpr int kSharedWeights[] = {120, 160, 130, 130};
constexpr int kSharedMinimum = 60;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

DeviceListView::DeviceListView(QWidget* parent) : QTreeWidget(parent) {
  Named(this, 1000);
  setColumnCount(kColumns);
  setHeaderLabels({"", "MACアドレス", "IPアドレス", "機器名(PC名)", "機器種別", "備考", "ベンダー"});
  header()->moveSection(kVendorColumn, 2);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSortingEnabled(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  setIconSize(QSize(36, 36));
  setTextElideMode(Qt::ElideRight);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setMinimumSectionSize(0);
  LayOutColumns();
}

int DeviceListView::FixedWidth(int column) const {
  const QFontMetrics fm(font());
  switch (column) {
    case 0: return iconSize().width() + fm.horizontalAdvance("!") + kCellPadding;
    case kMacColumn: return std::max(fm.horizontalAdvance("DD:DD:DD:DD:DD:DD"),
                                     QFontMetrics(header()->font()).horizontalAdvance(headerItem()->text(column))) +
                            kCellPadding;
    case kIpColumn: return std::max(fm.horizontalAdvance("255.255.255.255"),
                                    QFontMetrics(header()->font()).horizontalAdvance(headerItem()->text(column))) +
                           kCellPadding;
    default: return 0;
  }
}

int DeviceListView::MinimumListWidth() const {
  return FixedWidth(0) + FixedWidth(kMacColumn) + FixedWidth(kIpColumn) +
         kSharedMinimum * static_cast<int>(std::size(kSharedColumns));
}

std::vector<int> DeviceListView::ColumnWidths(int width) const {
  std::vector<int> widths(kColumns, 0);
  int rest = width;
  for (int c : {0, kMacColumn, kIpColumn}) {
    widths[c] = FixedWidth(c);
    rest -= widths[c];
  }
  // The shared columns each get their minimum and share what is left over
  // by weight; below their minimum the list scrolls rather than cutting a
  // column to nothing.
  const int shared = static_cast<int>(std::size(kSharedColumns));
  int weights = 0;
  for (int w : kSharedWeights) weights += w;
  const int spare = std::max(0, rest - kSharedMinimum * shared);
  int given = 0;
  for (int i = 0; i < shared; ++i) {
    int extra = spare * kSharedWeights[i] / weights;
    if (i + 1 == shared) extra = spare - given;  // the rounding's pixels
    given += extra;
    widths[kSharedColumns[i]] = kSharedMinimum + extra;
  }
  return widths;
}

void DeviceListView::LayOutColumns() {
  const std::vector<int> widths = ColumnWidths(viewport()->width());
  for (int c = 0; c < kColumns; ++c) setColumnWidth(c, widths[c]);
}

bool DeviceListView::viewportEvent(QEvent* event) {
  const bool handled = QTreeWidget::viewportEvent(event);
  if (event->type() == QEvent::Resize) LayOutColumns();
  return handled;
}

void DeviceListView::SetRow(size_t index, const vela::DeviceRow& row) {
  size_t count = static_cast<size_t>(topLevelItemCount());
  if (index > count) return;
  QTreeWidgetItem* item = index == count ? new QTreeWidgetItem(this) : topLevelItem(static_cast<int>(index));

  const QString remarks = row.caution ? FromUtf8(row.remarks) : QString();
  // A provisional type shows its picture too.
  const int icon = vela::TypeIsProvisional(row) ? vela::DeviceTypeIcon(row.provisionalType) : row.icon;
  item->setIcon(0, QIcon(DeviceIcon(icon)));
  item->setData(0, kIconRole, icon);
  item->setData(0, Qt::UserRole, row.caution ? 1 : 0);
  item->setText(0, row.caution ? "!" : "");
  item->setToolTip(0, remarks);
  item->setText(kMacColumn, FromUtf8(row.mac));
  item->setText(kIpColumn, FromUtf8(row.ip));
  item->setText(kNameColumn, FromUtf8(row.name));
  // The whole name, where it came from, and the caution message.
  QString nameTip = FromUtf8(row.name);
  const std::string source = vela::NameSourceText(row.nameSource);
  if (!source.empty()) nameTip += "\n名前の取得元: " + FromUtf8(source);
  if (!remarks.isEmpty()) nameTip += "\n" + remarks;
  item->setToolTip(kNameColumn, nameTip);
  // The label for the reader; the key stays with the row for the exports. A
  // provisional type reads in italics until the final answer.
  const bool provisional = vela::TypeIsProvisional(row);
  const bool pending = classificationPending_ && row.type == vela::kDeviceUnknown && !provisional;
  const std::string& shown = vela::ShownType(row);
  const QString label = pending ? QString(kPendingLabel) : FromUtf8(vela::DeviceTypeLabel(shown));
  item->setText(kTypeColumn, label);
  item->setData(kTypeColumn, kTypeKeyRole, FromUtf8(row.type));
  QFont typeFont = font();
  typeFont.setItalic(provisional);
  item->setFont(kTypeColumn, typeFont);
  QString typeTip = label == FromUtf8(shown) ? label : label + " (" + FromUtf8(shown) + ")";
  if (pending) typeTip = kPendingToolTip;
  if (provisional) typeTip += "\n" + QString(kProvisionalToolTip);
  item->setToolTip(kTypeColumn, typeTip);
  std::string notes = vela::DeviceRowMarks(row);
  if (row.caution && !row.remarks.empty()) notes += (notes.empty() ? "" : " / ") + row.remarks;
  item->setText(kNotesColumn, FromUtf8(notes));
  item->setToolTip(kNotesColumn, FromUtf8(notes));
  item->setText(kVendorColumn, FromUtf8(row.vendor));
  item->setToolTip(kVendorColumn, FromUtf8(row.vendor));
  for (int c = 0; c < kColumns; ++c) {
    if (row.caution) {
      item->setForeground(c, QBrush(kCautionText));
      item->setBackground(c, QBrush(kCautionBackground));
    } else if (row.lost) {
      item->setForeground(c, QBrush(kLostText));
      item->setData(c, Qt::BackgroundRole, QVariant());
    } else {
      // Back to the list's own colours.
      item->setData(c, Qt::ForegroundRole, QVariant());
      item->setData(c, Qt::BackgroundRole, QVariant());
    }
  }
  if (pending && !row.caution) item->setForeground(kTypeColumn, QBrush(kPendingText));
}

void DeviceListView::Clear() { clear(); }

QString DeviceListView::CellText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

QString DeviceListView::CellToolTip(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->toolTip(column) : QString();
}

bool DeviceListView::RowCaution(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->data(0, Qt::UserRole).toInt() == 1;
}

int DeviceListView::RowIcon(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kIconRole).toInt() : -1;
}

QColor DeviceListView::RowTextColor(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return QColor();
  QVariant v = item->data(1, Qt::ForegroundRole);
  return v.isValid() ? v.value<QBrush>().color() : palette().color(QPalette::Text);
}

QColor DeviceListView::RowBackground(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return QColor();
  QVariant v = item->data(1, Qt::BackgroundRole);
  return v.isValid() ? v.value<QBrush>().color() : palette().color(QPalette::Base);
}

}  // namespace vela
