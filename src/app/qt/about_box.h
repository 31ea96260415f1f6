// The about box: display name and version.
#pragma once

#include <QDialog>

namespace vela {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace vela
