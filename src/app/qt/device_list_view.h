// The detection page's device list: one row per device in order of discovery,
// the type picture and "!" first, MAC, the MAC's vendor, IP, name, type (its
// Japanese label) and the notes (this PC, lost, the caution message) after it;
// rows that need caution in red, lost ones in grey. Fed row by row from
// DeviceList. Every column fits the list's width: the fixed-form columns as
// wide as their widest text, the others share the rest and elide, and every
// cell's tooltip holds its whole text (the caution message on the picture and
// the name as well).
#pragma once

#include <QColor>
#include <QString>
#include <QTreeWidget>

#include <cstddef>
#include <vector>

#include "app/device_list.h"

namespace vela {

class DeviceListView : public QTreeWidget {
  Q_OBJECT
 public:
  static constexpr int kColumns = 7;
  static constexpr int kMacColumn = 1;
  static constexpr int kIpColumn = 2;
  static constexpr int kNameColumn = 3;
  static constexpr int kTypeColumn = 4;
  static constexpr int kNotesColumn = 5;
  // The vendor column comes last in the model (the others keep their indices)
  // and is shown right after the MAC.
  static constexpr int kVendorColumn = 6;
  // Column 0 of a row holds its item data in Qt::UserRole (1 with a caution,
  // else 0) and its icon index in kIconRole; the type column holds the type
  // key (what records and exports keep) in kTypeKeyRole.
  static constexpr int kIconRole = Qt::UserRole + 1;
  static constexpr int kTypeKeyRole = Qt::UserRole + 2;

  explicit DeviceListView(QWidget* parent = nullptr);

  // Shows ROW at INDEX: appends when INDEX is the row count, replaces the row
  // otherwise; an INDEX past the end is ignored (a row was never added).
  void SetRow(size_t index, const vela::DeviceRow& row);
  void Clear();
  int rowCount() const { return topLevelItemCount(); }

  // While detection runs the device server has not been asked yet: a type
  // still unknown reads "判定待ち" (in grey) rather than "不明". Rows set
  // afterwards follow; the page sets every row again when it changes this.
  // A provisional type (device_list.h) shows in italics, its picture with it,
  // and its tooltip says it is provisional.
  void SetClassificationPending(bool pending) { classificationPending_ = pending; }

  // What a row shows (empty / invalid outside the rows).
  QString CellText(int row, int column) const;
  QString CellToolTip(int row, int column) const;
  bool RowCaution(int row) const;
  int RowIcon(int row) const;
  // The text and background colours a row is drawn with (red on white with a
  // caution, grey for a lost device).
  QColor RowTextColor(int row) const;
  QColor RowBackground(int row) const;

  // The column widths (by column index) for a viewport WIDTH pixels wide.
  std::vector<int> ColumnWidths(int width) const;
  // The least viewport width at which no column is cut below its minimum.
  int MinimumListWidth() const;

 protected:
  // The viewport's width changes with the vertical scroll bar, too.
  bool viewportEvent(QEvent* event) override;

 private:
  void LayOutColumns();
  // The fixed width of a picture, MAC or IP column; 0 for the shared ones.
  int FixedWidth(int column) const;

  bool classificationPending_ = false;
};

}  // namespace vela
