// The detection page's device list: one row per device in order of discovery,
// the type picture and "!" first, MAC, the MAC's vendor, IP, name, type and the
// notes (this PC, lost, the caution message) after it; rows that need caution
// in red, lost ones in grey. Fed row by row from DeviceList.
#pragma once

#include <QColor>
#include <QString>
#include <QTreeWidget>

#include <cstddef>

#include "app/device_list.h"

namespace vela {

class DeviceListView : public QTreeWidget {
  Q_OBJECT
 public:
  static constexpr int kColumns = 7;
  // The vendor column comes last in the model (the others keep their indices)
  // and is shown right after the MAC.
  static constexpr int kVendorColumn = 6;
  static constexpr int kNotesColumn = 5;
  // Width weights of the columns; widths are the list's width / 720 times
  // these (720: every weight but the notes', which reach past the edge).
  static constexpr int kWeights[kColumns] = {70, 150, 100, 150, 120, 180, 130};
  static constexpr int kWeightBase = 720;
  static constexpr int kLastColumnShortfall = 4;
  // Column 0 of a row holds its item data in Qt::UserRole (1 with a caution,
  // else 0) and its icon index in kIconRole.
  static constexpr int kIconRole = Qt::UserRole + 1;

  explicit DeviceListView(QWidget* parent = nullptr);

  // Shows ROW at INDEX: appends when INDEX is the row count, replaces the row
  // otherwise; an INDEX past the end is ignored (a row was never added).
  void SetRow(size_t index, const vela::DeviceRow& row);
  void Clear();
  int rowCount() const { return topLevelItemCount(); }

  // What a row shows (empty / invalid outside the rows).
  QString CellText(int row, int column) const;
  bool RowCaution(int row) const;
  int RowIcon(int row) const;
  // The text and background colours a row is drawn with (red on white with a
  // caution, grey for a lost device).
  QColor RowTextColor(int row) const;
  QColor RowBackground(int row) const;

  // The column widths for a list WIDTH pixels wide.
  static int ColumnWidth(int width, int column);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOutColumns();
};

}  // namespace vela
