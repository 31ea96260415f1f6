// The device list view: a report-style tree without branches, columns sized by
// weight on every resize, caution rows painted red on white.
#include "app/qt/device_list_view.h"

#include <QBrush>
#include <QHeaderView>
#include <QIcon>

#include <algorithm>

#include "app/qt/device_icons.h"
#include "app/qt/wizard_page.h"

namespace vela {

namespace {

const QColor kCautionText(255, 0, 0);
const QColor kCautionBackground(255, 255, 255);
const QColor kLostText(128, 128, 128);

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
  // The widths are ours: the last column deliberately reaches past the edge.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setMinimumSectionSize(0);
  LayOutColumns();
}

int DeviceListView::ColumnWidth(int width, int column) {
  if (column < 0 || column >= kColumns || width <= 0) return 0;
  // Multiplied first, so that a list narrower than the weights' base still
  // gets its proportions instead of zero-wide columns.
  long long w = static_cast<long long>(width) * kWeights[column] / kWeightBase;
  if (column == kNotesColumn) w -= kLastColumnShortfall;
  return static_cast<int>(std::max(0LL, w));
}

void DeviceListView::LayOutColumns() {
  for (int c = 0; c < kColumns; ++c) setColumnWidth(c, ColumnWidth(width(), c));
}

void DeviceListView::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  LayOutColumns();
}

void DeviceListView::SetRow(size_t index, const vela::DeviceRow& row) {
  size_t count = static_cast<size_t>(topLevelItemCount());
  if (index > count) return;
  QTreeWidgetItem* item = index == count ? new QTreeWidgetItem(this) : topLevelItem(static_cast<int>(index));

  item->setIcon(0, QIcon(DeviceIcon(row.icon)));
  item->setData(0, kIconRole, row.icon);
  item->setData(0, Qt::UserRole, row.caution ? 1 : 0);
  item->setText(0, row.caution ? "!" : "");
  item->setText(1, FromUtf8(row.mac));
  item->setText(2, FromUtf8(row.ip));
  item->setText(3, FromUtf8(row.name));
  item->setText(4, FromUtf8(row.type));
  std::string notes = vela::DeviceRowMarks(row);
  if (row.caution && !row.remarks.empty()) notes += (notes.empty() ? "" : " / ") + row.remarks;
  item->setText(kNotesColumn, FromUtf8(notes));
  item->setText(kVendorColumn, FromUtf8(row.vendor));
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
}

void DeviceListView::Clear() { clear(); }

QString DeviceListView::CellText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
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
