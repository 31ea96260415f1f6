// The about box and the wizard's title: display name and version.
#pragma once

#include <QDialog>
#include <QString>

namespace vela {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

// The title of the wizard and the about box: display name, " Ver." and version.
QString WizardTitle();

}  // namespace vela
